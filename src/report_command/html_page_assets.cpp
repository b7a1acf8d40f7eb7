/*
 * Holds the fixed parts of the report page as string constants: its style sheet, the script that
 * sorts its tables, and the policy that tells the browser what the page may load and run. The
 * three depend on each other and on the section writers. The writers' class names select the
 * styles and mark the tables to sort; the script turns headings into buttons and sets aria-sort,
 * from which the style draws the arrows. The policy admits the script by its hash, so the script
 * cannot be edited alone.
 */
#include "report_command/html_page_assets.h"

namespace tresk::report_command {

// Colours are custom properties, so the dark scheme only redefines variables; those it does not
// name, such as --s1 to --s5, keep their light values. Shades q1 to q5 match the five levels of
// the hour map: another level there needs a colour and rules here. In the dark scheme the shades
// run from dark to light, so the two text colours swap as well. The narrow-screen and print blocks
// stand last because, at equal specificity, the later rule wins. The narrow block must repeat the
// height for .traffic.busiest, whose more specific rule would otherwise still hold at 200px.
const std::string_view kPageStyle = R"css(
:root {
  color-scheme: light dark;
  --bg: #ffffff; --fg: #1a1a1a; --muted: #5c5c5c; --line: #d4d4d4; --panel: #f4f4f4;
  --hover: rgba(0, 0, 0, 0.08); --nofile: #c4c4c4;
  --s0: #0072b2; --s1: #e69f00; --s2: #009e73; --s3: #cc79a7; --s4: #56b4e9; --s5: #f0e442;
  --other: #e0e0e0; --calls: #3b3b3b; --fail: #d55e00;
  --q1: #deebf7; --q2: #9ecae1; --q3: #6baed6; --q4: #3182bd; --q5: #08519c;
  --q-text-low: #000000; --q-text-high: #ffffff;
}
/* Paper stays white whatever the screen's setting. */
@media screen and (prefers-color-scheme: dark) {
  :root {
    --bg: #161616; --fg: #e6e6e6; --muted: #a6a6a6; --line: #3d3d3d; --panel: #222222;
    --hover: rgba(255, 255, 255, 0.12); --nofile: #505050;
    --s0: #3d9be0; --other: #3a3a3a; --calls: #cfcfcf; --fail: #ff7a33;
    --q1: #10304f; --q2: #1a5388; --q3: #2f7bc0; --q4: #7db7e3; --q5: #cde3f5;
    --q-text-low: #ffffff; --q-text-high: #000000;
  }
}
* { box-sizing: border-box; }
body {
  margin: 0 auto; padding: 1rem 1.25rem 2rem; max-width: 1280px; background: var(--bg);
  color: var(--fg); font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif;
}
h1 { font-size: 1.5rem; margin: 0.2rem 0 0.6rem; overflow-wrap: anywhere; }
h2 { font-size: 1.15rem; margin: 2rem 0 0.3rem; }
p.note { margin: 0 0 0.6rem; color: var(--muted); font-size: 0.9rem; }
nav { display: flex; flex-wrap: wrap; gap: 0.4rem 1.2rem; margin: 0.6rem 0; font-size: 0.95rem; }
a { color: inherit; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 0.15rem 1rem; margin: 0; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
details summary { cursor: pointer; }
ul.files { columns: 12rem; margin: 0.3rem 0; padding-left: 1.2rem; }
.legend { display: flex; flex-wrap: wrap; gap: 0.3rem 1.1rem; list-style: none; padding: 0;
  margin: 0.4rem 0; font-size: 0.9rem; overflow-wrap: anywhere; }
.sw { display: inline-block; width: 0.85em; height: 0.85em; margin-right: 0.35em;
  vertical-align: -0.05em; border: 1px solid var(--line); }
.sw.s0, .s0 { background: var(--s0); fill: var(--s0); }
.sw.s1, .s1 { background: var(--s1); fill: var(--s1); }
.sw.s2, .s2 { background: var(--s2); fill: var(--s2); }
.sw.s3, .s3 { background: var(--s3); fill: var(--s3); }
.sw.s4, .s4 { background: var(--s4); fill: var(--s4); }
.sw.s5, .s5 { background: var(--s5); fill: var(--s5); }
/* "other" is muted: plainer than every node's colour, so the eye goes to the nodes. */
.sw.other, .traffic path.series.other { background: var(--other); fill: var(--other); }
.sw.calls, .calls { background: var(--calls); fill: var(--calls); }
.sw.fail, .fail { background: var(--fail); fill: var(--fail); }
.sw.nofile, .nofile { background: var(--nofile); fill: var(--nofile); }
.traffic { display: grid; grid-template-columns: 5.5em minmax(0, 1fr); }
.traffic .yaxis { grid-area: 1 / 1; position: relative; height: 320px; }
.traffic .yaxis span { position: absolute; right: 0.5em; transform: translateY(-50%);
  font-size: 0.78rem; color: var(--muted); white-space: nowrap; }
.traffic svg { grid-area: 1 / 2; display: block; width: 100%; height: 320px; }
.traffic.busiest .yaxis, .traffic.busiest svg { height: 200px; }
.traffic + p.note { margin-top: 0.9rem; }
.traffic .xaxis { grid-area: 2 / 2; position: relative; height: 1.6em; }
.traffic .xaxis span { position: absolute; top: 0.2em; transform: translateX(-50%);
  font-size: 0.78rem; color: var(--muted); white-space: nowrap; }
.traffic path.series { stroke: var(--bg); stroke-width: 0.6px; vector-effect: non-scaling-stroke; }
.traffic.dense path.series { stroke: none; }
.traffic path.grid { stroke: var(--line); stroke-width: 1px; vector-effect: non-scaling-stroke;
  fill: none; }
.traffic path.base { stroke: var(--fg); stroke-width: 1px; vector-effect: non-scaling-stroke;
  fill: none; }
.traffic .days rect { fill: transparent; }
.traffic .days rect:hover { fill: var(--hover); }
ol.rates { list-style: none; margin: 0.4rem 0; padding: 0; max-width: 56rem; }
ol.rates li { display: grid; grid-template-columns: 5.5em minmax(0, 1fr) 4.2em 9em;
  gap: 0.6em; align-items: center; padding: 0.1rem 0.2rem; }
ol.rates li:hover { background: var(--hover); }
ol.rates .who { text-align: right; white-space: nowrap; overflow: hidden; }
ol.rates svg { display: block; width: 100%; height: 0.95em; }
ol.rates .track { fill: var(--panel); }
p.group { margin: 0.6rem 0 0.1rem; font-size: 0.9rem; font-weight: bold; }
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; font-size: 0.9rem; }
th, td { padding: 0.25rem 0.55rem; border-bottom: 1px solid var(--line); }
thead th { text-align: right; vertical-align: bottom; }
th:first-child { text-align: left; }
td { text-align: right; white-space: nowrap; }
/* A figure too wide for a column (a huge count) wraps rather than widening the table. */
td.long, th.long { white-space: normal; overflow-wrap: anywhere; min-width: 5em; }
tbody th { text-align: left; font-weight: normal; }
tfoot th, tfoot td { font-weight: bold; border-top: 2px solid var(--fg); border-bottom: 0; }
tbody tr:hover { background: var(--hover); }
/* The links that need attention stand out from the figures below them. */
#attention { border-left: 4px solid var(--fail); padding-left: 0.9rem; }
#attention h2 { margin-top: 1.2rem; }
table.attention td.why { text-align: left; white-space: normal; min-width: 14em; }
table.attention thead th:nth-child(2) { text-align: left; }
/* A node's failed calls, below its row: the host's lines as written, wrapped within the table. */
tr.failed-calls:hover { background: none; }
tr.failed-calls td { text-align: left; white-space: normal; padding-top: 0; font-size: 0.85rem; }
tr.failed-calls summary { color: var(--muted); }
ol.failed-calls { margin: 0.3rem 0 0.5rem; padding-left: 1.6rem; }
ol.failed-calls p { margin: 0.3rem 0 0.1rem; }
ol.failed-calls .where { color: var(--muted); overflow-wrap: anywhere; }
ol.failed-calls pre { margin: 0; padding: 0.3rem 0.5rem; background: var(--panel); white-space: pre-wrap;
  overflow-wrap: anywhere; font-size: 0.8rem; }
ol.failed-calls .cut { color: var(--muted); font-style: italic; }
table.sortable thead button { font: inherit; font-weight: bold; color: inherit; background: none;
  border: 0; padding: 0; cursor: pointer; text-align: inherit; }
th[aria-sort="ascending"] button::after { content: " \25B2"; font-size: 0.7em; }
th[aria-sort="descending"] button::after { content: " \25BC"; font-size: 0.7em; }
table.heat { width: 100%; }
table.heat th, table.heat td { padding: 0.2rem 0; min-width: 2.1rem; text-align: center;
  border: 1px solid var(--bg); }
table.heat td { background: var(--panel); }
table.heat tbody th { position: sticky; left: 0; background: var(--bg); text-align: right;
  padding-right: 0.5rem; min-width: 4rem; }
table.heat thead th:first-child { position: sticky; left: 0; background: var(--bg); }
table.heat td.q1 { background: var(--q1); color: var(--q-text-low); }
table.heat td.q2 { background: var(--q2); color: var(--q-text-low); }
table.heat td.q3 { background: var(--q3); color: var(--q-text-low); }
table.heat td.q4 { background: var(--q4); color: var(--q-text-high); }
table.heat td.q5 { background: var(--q5); color: var(--q-text-high); }
table.heat td.notime { border-left: 2px solid var(--line); }
.sw.q1 { background: var(--q1); } .sw.q2 { background: var(--q2); }
.sw.q3 { background: var(--q3); } .sw.q4 { background: var(--q4); }
.sw.q5 { background: var(--q5); }
footer { margin-top: 2.5rem; color: var(--muted); font-size: 0.85rem; }
@media (max-width: 700px) {
  body { padding: 0.75rem 0.6rem 1.5rem; font-size: 14px; }
  .traffic { grid-template-columns: 4.2em minmax(0, 1fr); }
  .traffic .yaxis, .traffic svg { height: 240px; }
  .traffic.busiest .yaxis, .traffic.busiest svg { height: 150px; }
  .traffic .xaxis span.minor { display: none; }
  ol.rates li { grid-template-columns: 4.8em minmax(0, 1fr) 3.8em 6.6em; gap: 0.4em; }
  dl.facts { grid-template-columns: 1fr; }
  dl.facts dd { margin-bottom: 0.3rem; }
}
/* On paper: every part in full on the sheet's width, the folded lists open, the colours of the
   charts kept, and nothing that only works on a screen. */
@media print {
  :root { color-scheme: light; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  body { max-width: none; padding: 0; font-size: 9pt; }
  nav { display: none; }
  h2 { break-after: avoid; }
  .traffic, ol.rates li, tr, dl.facts { break-inside: avoid; }
  .scroll { overflow: visible; }
  details:not(.failed-calls)::details-content { content-visibility: visible; display: block; }
  details:not(.failed-calls) > summary { list-style: none; color: var(--muted); }
  table { font-size: 7.5pt; }
  th, td { padding: 0.15rem 0.2rem; }
  table.heat th, table.heat td { min-width: 0; }
  table.heat tbody th { min-width: 0; padding-right: 0.3rem; }
  ol.rates { max-width: none; }
}
)css";

// A table of class "grouped" sorts its bodies by their first rows (a node's row and the row of its
// failed calls move as one); any other, the rows of its body.
// Its SHA-256 stands in kContentSecurityPolicy: change both together (the browser test fails,
// naming the new hash, when they differ).
const std::string_view kSortScript = R"js(
"use strict";
function sortKey(row, column) {
  const cell = row.cells[column];
  return cell.dataset.v ?? cell.textContent.trim();
}
function compareKeys(a, b) {
  const x = Number(a), y = Number(b);
  return !Number.isNaN(x) && !Number.isNaN(y) ? x - y : a.localeCompare(b);
}
for (const table of document.querySelectorAll("table.sortable")) {
  const headings = [...table.tHead.rows[0].cells];
  headings.forEach((heading, column) => {
    const button = document.createElement("button");
    button.type = "button";
    button.append(...heading.childNodes);
    heading.append(button);
    button.addEventListener("click", () => {
      const ascending = heading.getAttribute("aria-sort") !== "ascending";
      for (const other of headings) other.removeAttribute("aria-sort");
      heading.setAttribute("aria-sort", ascending ? "ascending" : "descending");
      const grouped = table.classList.contains("grouped");
      const units = grouped ? [...table.tBodies] : [...table.tBodies[0].rows];
      const rowOf = (unit) => (grouped ? unit.rows[0] : unit);
      units.sort((r, s) => {
        const a = sortKey(rowOf(r), column), b = sortKey(rowOf(s), column);
        if (a === "" || b === "") return (a === "") - (b === "");
        return ascending ? compareKeys(a, b) : compareKeys(b, a);
      });
      for (const unit of units) unit.parentNode.insertBefore(unit, grouped ? table.tFoot : null);
    });
  });
}
)js";

// Everything not named is refused by default-src, so the page can load no image, font or other
// resource and must carry its style and script inline. The hash covers the script element's exact
// text, including the line breaks at both ends of the raw string, so whoever writes the element
// must add nothing around it. On a mismatch the browser does not run the script: the tables still
// show, but without sort buttons, as the script creates those. Handler attributes such as onclick
// would not run either. base-uri and form-action are spelled out because they do not fall back to
// default-src.
const std::string_view kContentSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; script-src "
    "'sha256-pgkvdSSekpOsvz4LGce03LKbHahD1/qtnd3kfLgQTZs='; base-uri 'none'; form-action 'none'";

}  // namespace tresk::report_command
