// SPDX-License-Identifier: MIT
// The style and the script that every page carries inline, so that a page
// is one file that needs nothing else, not even the network.
#pragma once

namespace dir80_host {

extern const char PAGE_STYLE[];
// Adds the search box and the highlighting of links; the page reads well
// without it. It takes everything it needs from the page itself.
extern const char PAGE_SCRIPT[];

}  // namespace dir80_host
