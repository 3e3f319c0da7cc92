#pragma once

#include <memory>

namespace orvane {

class DataHolder;

// A component that loads and saves its state through a data holder.
class DataHolderUpdater {
public:
    virtual ~DataHolderUpdater() = default;
    virtual void load(std::shared_ptr<DataHolder> dataHolder) = 0;
    virtual void save(std::shared_ptr<DataHolder> dataHolder) = 0;
};

} // namespace orvane
