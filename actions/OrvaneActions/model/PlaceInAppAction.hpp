#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

namespace orvane {

// A place content shown as an in-app action while the application is in the
// foreground (implemented by the host's content model). A host's content
// class may adopt it beside PlaceNotification: both refine PlaceInformation
// virtually.
class PlaceInAppAction : public virtual PlaceInformation {};

} // namespace orvane
