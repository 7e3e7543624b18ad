// SPDX-License-Identifier: MIT
#include "version_report.h"

#include "dir80_version.h"
#include "module/module_loader.h"
#include "module/module_location.h"

namespace dir80_host {

int report_version(const settings& run_settings, const char* argv0, std::ostream& out) {
    out << "dir80 " DIR80_VERSION_STRING "\n" << std::flush;
    const loaded_module module(module_to_load(run_settings.project.module.path, argv0));
    out << "module " << module.path() << '\n';
    return 0;
}

}  // namespace dir80_host
