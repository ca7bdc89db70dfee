// Where a running update tells how far it has come; whoever runs it decides what the
// player sees of it.
#pragma once

#include "common/message.h"

#include <string_view>

namespace qlm::updates {

class UpdateReport {
public:
    virtual ~UpdateReport() = default;
    // `stage` has begun or moved on: `fraction` of it is done, 0 to 1.
    virtual void progress(std::string_view stage, float fraction) = 0;
    // Something the player should know that does not stop the update.
    virtual void notice(const Message& message) = 0;
};

}  // namespace qlm::updates
