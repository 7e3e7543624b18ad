// SPDX-License-Identifier: MIT
#include "output/html/page_assets.h"

namespace dir80_host {

// Every line of the listing and every entry of the index is 18px high, as
// the writer's estimate of a block's height assumes, and an index list of
// 100 entries 1800px; the sticky header is 48px high.
const char PAGE_STYLE[] = R"css(:root {
  --bg: #fbfbf9; --fg: #1e2430; --muted: #6f7787; --faint: #a3a9b4; --rule: #e2e4e8;
  --link: #1d5fc4; --label: #9a3412; --hover: #eef3fb; --target: #fff2b3;
  --code: #3f6fd6; --data: #e0a236; --text: #3a9f55; --unused: #b39ad8; --unloaded: #e3e5e9;
}
* { box-sizing: border-box; }
html { scroll-padding-top: 56px; }
body { margin: 0; background: var(--bg); color: var(--fg);
  font: 14px/1.4 system-ui, "DejaVu Sans", sans-serif; }
header.top { position: sticky; top: 0; z-index: 2; height: 48px; display: flex;
  align-items: center; gap: 1rem; padding: 0 1rem; background: #1e2430; color: #fff; }
header h1 { margin: 0; font-size: 1rem; font-weight: 600; white-space: nowrap;
  overflow: hidden; text-overflow: ellipsis; }
header .tool { color: #a9b1c0; font-weight: 400; margin-left: .5rem; }
.find { margin-left: auto; display: flex; align-items: center; gap: .4rem; }
.find[hidden] { display: none; }
.find input { width: 16rem; padding: .3rem .55rem; border: 1px solid #4a5262; border-radius: 4px;
  background: #2b3242; color: #fff; font: inherit; }
.find input::placeholder { color: #8d95a5; }
.find button { padding: .3rem .8rem; border: 0; border-radius: 4px; background: #3f6fd6;
  color: #fff; font: inherit; cursor: pointer; }
#find-status { min-width: 6rem; color: #ffb4a3; font-size: .85rem; }
.overview { padding: .8rem 1rem .3rem; border-bottom: 1px solid var(--rule); }
svg.map { display: block; width: 100%; max-width: 1100px; height: auto; }
svg.map text { font: 100px "DejaVu Sans Mono", monospace; fill: var(--muted); }
svg.map .code, .swatch.code { fill: var(--code); background: var(--code); }
svg.map .data, .swatch.data { fill: var(--data); background: var(--data); }
svg.map .text, .swatch.text { fill: var(--text); background: var(--text); }
svg.map .unused, .swatch.unused { fill: var(--unused); background: var(--unused); }
svg.map .unloaded, .swatch.unloaded { fill: var(--unloaded); background: var(--unloaded); }
svg.map a:hover rect { opacity: .65; }
svg.map .ticks { stroke: var(--bg); stroke-width: 8; }
.legend { display: flex; flex-wrap: wrap; gap: .3rem 1.4rem; margin: .5rem 0; padding: 0;
  list-style: none; font-size: 13px; }
.swatch { display: inline-block; width: .8rem; height: .8rem; margin-right: .35rem;
  border-radius: 2px; vertical-align: -1px; }
.count { color: var(--muted); font-variant-numeric: tabular-nums; }
.columns { display: flex; align-items: flex-start; }
nav.index { position: sticky; top: 48px; flex: none; width: 15rem; max-height: calc(100vh - 48px);
  overflow: auto; padding: .6rem .8rem 2rem; border-right: 1px solid var(--rule); font-size: 13px; }
nav.index h2 { margin: 0 0 .3rem; font-size: .95rem; }
nav.index h3 { margin: .8rem 0 .2rem; font-size: .8rem; text-transform: uppercase;
  letter-spacing: .05em; color: var(--muted); }
nav.index ol { margin: 0; padding: 0; list-style: none; content-visibility: auto;
  contain-intrinsic-size: auto 1800px; }
nav.index a { display: block; height: 18px; padding: 0 4px; line-height: 18px; border-radius: 3px; color: var(--fg);
  text-decoration: none; white-space: nowrap; overflow: hidden; text-overflow: ellipsis;
  font-family: "DejaVu Sans Mono", monospace; font-size: 12px; }
nav.index a:hover { background: var(--hover); }
nav.index .ad { color: var(--faint); }
.none { color: var(--muted); margin: 0; }
.listing { flex: 1; min-width: 0; overflow-x: auto; padding: .5rem 1rem 60vh;
  font: 13px/18px "DejaVu Sans Mono", Menlo, Consolas, monospace; }
.block { content-visibility: auto; }
.block > div, .lines > div { min-height: 18px; white-space: pre; color: var(--faint); }
.block > div:hover, .lines > div:hover { background: var(--hover); }
.block > .title { margin-top: 1.1em; color: var(--fg); font: 600 14px/20px system-ui, "DejaVu Sans", sans-serif;
  white-space: pre-wrap; }
.block > .desc, .block > .regs { max-width: 48rem; color: var(--fg); white-space: pre-wrap;
  font: 13px/18px system-ui, "DejaVu Sans", sans-serif; }
.block > .desc { margin: .15em 0 .35em; }
.block > .regs { font-family: "DejaVu Sans Mono", monospace; color: var(--muted); }
.group { display: grid; grid-template-columns: max-content minmax(14rem, 34rem); column-gap: 2ch;
  align-items: stretch; }
.group > .lines { min-width: 0; }
.group > .side { border-left: 2px solid #b9d6c4; padding: 0 .6rem; color: #2f7a4c; white-space: pre-wrap;
  font: 13px/18px system-ui, "DejaVu Sans", sans-serif; }
.listing code { font: inherit; color: var(--fg); }
.listing a { color: var(--link); text-decoration: none; }
.listing a:hover { text-decoration: underline; }
.cm, .note { color: #2f7a4c; }
.str { color: #a24b05; }
.block > .label, .lines > .label { color: var(--label); font-weight: bold; }
.refs { margin-left: 2ch; color: var(--muted); font-weight: normal; white-space: normal; }
.block > .bad, .lines > .bad { background: #fdecea; }
.block > .comment, .lines > .comment { color: #2f7a4c; font-style: italic; white-space: pre-wrap; }
.bad code { color: #b3261e; }
.listing :target { background: var(--target); animation: arrive 1.2s ease-out; }
@keyframes arrive { from { background: #ffd54a; } to { background: var(--target); } }
@media (max-width: 760px) {
  header .tool { display: none; }
  .find input { width: 9rem; }
  .columns { display: block; }
  nav.index { position: static; width: auto; max-height: 40vh; border-right: 0;
    border-bottom: 1px solid var(--rule); }
}
)css";

namespace {

// The script in pieces: the search of a page with banks takes addresses
// with banks, and its links carry them.
const char SCRIPT_START[] = R"js((function () {
  "use strict";
  var form = document.getElementById("find");
  var input = document.getElementById("find-text");
  var status = document.getElementById("find-status");
  var names = null;

  // The names of the index, read once on the first search.
  function nameTable() {
    if (names) return names;
    names = { exact: new Map(), folded: new Map(), list: [] };
    var links = document.querySelectorAll("#index a");
    for (var i = 0; i < links.length; i++) {
      var name = links[i].querySelector(".name").textContent;
      var href = links[i].getAttribute("href");
      var folded = name.toLowerCase();
      if (!names.exact.has(name)) names.exact.set(name, href);
      if (!names.folded.has(folded)) names.folded.set(folded, href);
      names.list.push([folded, href]);
    }
    return names;
  }

)js";
const char PLAIN_ADDRESSES[] = R"js(  function hex4(value) { return ("000" + value.toString(16)).slice(-4); }

  // The line that shows address: the nearest line at or below it.
  function lineAt(address) {
    for (var at = address; at >= 0; at--) {
      var digits = hex4(at);
      var line = document.getElementById("l" + digits) || document.getElementById("a" + digits) ||
        document.getElementById("g" + digits);
      if (line) return "#" + line.id;
    }
    return null;
  }

  function parseAddress(text) {
    var match = /^(?:0x|\$)?([0-9a-f]{1,4})h?$/i.exec(text);
    return match ? parseInt(match[1], 16) : null;
  }

)js";
const char BANKED_ADDRESSES[] = R"js(  function hex4(value) { return ("000" + value.toString(16)).slice(-4); }

  // The line that shows a place, its view's anchors first ("b03" for bank
  // 3): the nearest line at or below it.
  function lineAt(place) {
    for (var at = place.address; at >= 0; at--) {
      var digits = hex4(at);
      var line = document.getElementById(place.view + "l" + digits) ||
        document.getElementById(place.view + "a" + digits) ||
        document.getElementById(place.view + "g" + digits);
      if (line) return "#" + line.id;
    }
    return null;
  }

  // An address, with its bank as the listing writes it ("03:8123").
  function parseAddress(text) {
    var match = /^(?:([0-9a-f]{1,2}):)?(?:0x|\$)?([0-9a-f]{1,4})h?$/i.exec(text);
    if (!match) return null;
    var view = match[1] ? "b" + ("0" + match[1].toLowerCase()).slice(-2) : "";
    return { view: view, address: parseInt(match[2], 16) };
  }

)js";
const char SCRIPT_MIDDLE[] = R"js(  // A name as written, an address, a name in any case, then the first name
  // that begins with the text or holds it.
  function find(text) {
    var table = nameTable();
    if (table.exact.has(text)) return table.exact.get(text);
    var address = parseAddress(text);
    if (address !== null) return lineAt(address);
    var folded = text.toLowerCase();
    if (table.folded.has(folded)) return table.folded.get(folded);
    var i;
    for (i = 0; i < table.list.length; i++) {
      if (table.list[i][0].indexOf(folded) === 0) return table.list[i][1];
    }
    for (i = 0; i < table.list.length; i++) {
      if (table.list[i][0].indexOf(folded) > 0) return table.list[i][1];
    }
    return null;
  }

  form.hidden = false;
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var text = input.value.trim();
    if (!text) return;
    var href = find(text);
    if (!href) {
      status.textContent = "not found";
      return;
    }
    status.textContent = "";
    // A new history entry, so that the back button returns.
    if (location.hash === href) {
      document.getElementById(href.slice(1)).scrollIntoView();
    } else {
      location.hash = href;
    }
  });
  input.addEventListener("input", function () { status.textContent = ""; });
  document.addEventListener("keydown", function (event) {
    if (event.key === "/" && document.activeElement !== input) {
      event.preventDefault();
      input.focus();
      input.select();
    }
  });

  // Under the pointer, a link lights up every link to the same place.
  var highlight = document.createElement("style");
  document.head.appendChild(highlight);
  document.addEventListener("mouseover", function (event) {
    var link = event.target.closest ? event.target.closest("a[href]") : null;
    var href = link ? link.getAttribute("href") : "";
)js";
const char PLAIN_HIGHLIGHT[] = R"js(    highlight.textContent = /^#[alg][0-9a-f]{4}$/.test(href)
)js";
const char BANKED_HIGHLIGHT[] = R"js(    highlight.textContent = /^#(?:b[0-9a-f]{2})?[alg][0-9a-f]{4}$/.test(href)
)js";
const char SCRIPT_END[] = R"js(      ? '.listing a[href="' + href + '"] { background: #ffe38a; border-radius: 2px; }'
      : "";
  });
})();
)js";

}  // namespace

std::string page_script(bool banks) {
    return std::string(SCRIPT_START) + (banks ? BANKED_ADDRESSES : PLAIN_ADDRESSES) + SCRIPT_MIDDLE +
           (banks ? BANKED_HIGHLIGHT : PLAIN_HIGHLIGHT) + SCRIPT_END;
}

}  // namespace dir80_host
