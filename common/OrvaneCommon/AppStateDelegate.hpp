#pragma once

namespace orvane {

// Told when the application moves to the foreground or the background.
class AppStateDelegate {
public:
    virtual ~AppStateDelegate() = default;
    virtual void onAppInForeground() = 0;
    virtual void onAppInBackground() = 0;
};

} // namespace orvane
