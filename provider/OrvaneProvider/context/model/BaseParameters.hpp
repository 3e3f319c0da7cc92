#pragma once

namespace orvane {

// Settings that switch a context provider on or off.
class BaseParameters {
public:
    explicit BaseParameters(bool isEnabled) : isEnabled_(isEnabled) {}
    virtual ~BaseParameters() = default;

    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool value) { isEnabled_ = value; }

private:
    bool isEnabled_;
};

} // namespace orvane
