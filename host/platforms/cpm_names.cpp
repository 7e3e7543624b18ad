// SPDX-License-Identifier: MIT
#include "platforms/cpm_names.h"

namespace dir80_host {

const std::vector<platform_name>& cpm_names() {
    static const std::vector<platform_name> names = {
        {0x0000, "wboot"},
        {0x0005, "bdos"},
    };
    return names;
}

}  // namespace dir80_host
