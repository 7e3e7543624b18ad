// SPDX-License-Identifier: MIT
// The style and the script that every page carries inline, so that a page
// is one file that needs nothing else, not even the network.
#pragma once

#include <string>

namespace dir80_host {

extern const char PAGE_STYLE[];
// Adds the search box and the highlighting of links; the page reads well
// without it. It takes everything it needs from the page itself. A page
// with banks (banks) is searched for addresses with banks too.
std::string page_script(bool banks);

}  // namespace dir80_host
