#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page that dir80 --html writes, opened in Debian's Chromium, headless,
through chromium-driver and selenium: following a call, the back button,
the search box, the memory map, the page with script off, a full 64 KiB
page, and the page of a 128K snapshot's banks. Leaves a screenshot of the
sample's page in the output folder.

    html_page_test.py --dir80 DIR80 --samples DIR --inputs DIR --out DIR [--measure-only]

With --measure-only it only prints the load time of the 64 KiB page, for
the benchmark. A browser that cannot start fails the test."""

import argparse
import json
import random
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError as error:
    sys.exit(f"FAIL: selenium is missing ({error}); install python3-selenium "
             "(scripts/install-deps browser does) and run this with /usr/bin/python3")

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def start_browser(profile, script=True):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1280,860",
                     "--hide-scrollbars", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    if not script:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except (WebDriverException, OSError) as error:
        lines = [line.strip() for line in str(error).splitlines() if line.strip()][:2]
        reason = " ".join(lines) if lines else repr(error)
        sys.exit(f"FAIL: cannot start Chromium headless ({CHROMIUM} through {CHROMEDRIVER}): "
                 f"{reason}. Install chromium and chromium-driver (scripts/install-deps browser).")


def make_page(dir80, arguments, page, folder=None):
    run = subprocess.run([dir80, *arguments, "--html", str(page)], capture_output=True, text=True,
                         cwd=folder)
    if run.returncode != 0:
        sys.exit(f"FAIL: dir80 {' '.join(arguments)} --html {page}: exit {run.returncode}: "
                 f"{run.stderr.strip()}")


def load_time_ms(browser):
    return browser.execute_script(
        "const n = performance.getEntriesByType('navigation')[0];"
        "return n.loadEventEnd - n.startTime;")


def top_of(browser, element_id):
    return browser.execute_script(
        "const e = document.getElementById(arguments[0]);"
        "return e ? e.getBoundingClientRect().top : null;", element_id)


def hash_of(browser):
    return browser.execute_script("return location.hash;")


def at_line(browser, element_id):
    """The line stands just below the sticky header."""
    top = top_of(browser, element_id)
    header = browser.execute_script("return document.querySelector('header').offsetHeight;")
    return top is not None and header <= top <= header + 24


def console_errors(browser):
    return [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]


def search(browser, text):
    box = browser.find_element(By.ID, "find-text")
    box.clear()
    box.send_keys(text, Keys.ENTER)
    return hash_of(browser)


def sample_page(browser, page, screenshot):
    browser.get(page.as_uri())
    print(f"sample page: load event after {load_time_ms(browser):.0f} ms")
    check(console_errors(browser) == [], "the page loads without console errors")

    # Follow the call to copy_text, then come back.
    call = browser.find_element(By.CSS_SELECTOR, "#a4009 a")
    check(call.text == "copy_text", "the call at 4009 names copy_text as a link")
    before = browser.execute_script("return window.scrollY;")
    call.click()
    check(hash_of(browser) == "#l4021", "clicking the call goes to the anchor of copy_text")
    check(at_line(browser, "l4021"), "the page stands at the line of copy_text")
    browser.back()
    check(hash_of(browser) == "" and browser.execute_script("return window.scrollY;") == before,
          "the back button returns to where the link was followed")

    # The label shows who refers to it, and those links lead back.
    refs = browser.find_element(By.CSS_SELECTOR, "#l4021 .refs")
    check("called from 4009" in refs.text, "copy_text lists the call from 4009")
    refs.find_element(By.TAG_NAME, "a").click()
    check(hash_of(browser) == "#a4009", "the cross-reference leads to the calling line")

    form = browser.find_element(By.ID, "find")
    check(form.is_displayed(), "the script shows the search box")
    for text, expected in (("sum_bytes", "#l402f"), ("4038", "#l4038"), ("0x4050", "#a404e"),
                           ("TEXT_SUM", "#l4045"), ("copy_d", "#l402d")):
        check(search(browser, text) == expected, f"searching {text!r} goes to {expected}")
    check(at_line(browser, "l402d"), "after a search the page stands at the line found")
    search(browser, "no_such_name")
    check(browser.find_element(By.ID, "find-status").text == "not found",
          "a search that finds nothing says so")

    # The memory map: each region a link.
    region = browser.find_element(By.CSS_SELECTOR, 'svg.map a[href="#l4000"] rect')
    check(region.get_attribute("class") == "code", "the map's region at 4000 is code")
    region.click()
    check(hash_of(browser) == "#l4000", "clicking the map's code region goes to its first line")
    classes = browser.execute_script(
        "return Array.from(document.querySelectorAll('svg.map rect'), r => r.getAttribute('class'));")
    check({"code", "data", "text", "unused", "unloaded"} <= set(classes) or
          {"code", "data", "text", "unloaded"} <= set(classes),
          f"the map shows code, data, text and unloaded memory ({sorted(set(classes))})")

    index = browser.find_elements(By.CSS_SELECTOR, "#index a")
    check(len(index) == 11, f"the index lists the 11 labels placed ({len(index)})")

    # A link from elsewhere lands at its line.
    browser.get(page.as_uri() + "#l4030")
    check(at_line(browser, "l4030"), "opening the page at #l4030 shows the line of sum_next")

    # A fresh view of the top of the page for the screenshot.
    browser.get(page.as_uri())
    hovered = browser.find_element(By.CSS_SELECTOR, "#a4003 a")
    webdriver.ActionChains(browser).move_to_element(hovered).perform()
    lit = browser.execute_script(
        "return getComputedStyle(document.querySelector('#a400f a')).backgroundColor;")
    check(lit not in ("rgba(0, 0, 0, 0)", "transparent"),
          "pointing at a link lights up the other links to the same place")
    browser.save_screenshot(str(screenshot))
    check(console_errors(browser) == [], "no console errors after all of that")


def page_without_script(browser, page):
    browser.get(page.as_uri())
    check(not browser.find_element(By.ID, "find").is_displayed(),
          "without script the search box stays hidden")
    browser.find_element(By.CSS_SELECTOR, "#a4014 a").click()
    check(hash_of(browser) == "#l402f" and at_line(browser, "l402f"),
          "without script a link still goes to its line")
    browser.back()
    check(hash_of(browser) == "", "without script the back button still returns")


def write_random_image(path):
    generator = random.Random(80)
    path.write_bytes(bytes(generator.randrange(256) for _ in range(65536)))


def large_page(dir80, folder):
    image = folder / "random.bin"
    write_random_image(image)
    page = folder / "random.html"
    entries = [a for e in ("0x0000", "0x4000", "0x8000", "0xc000") for a in ("--entry", e)]
    make_page(dir80, [str(image), *entries, "--data-labels"], page)
    return page


def banked_page(browser, page):
    """Links across banks and the search of addresses with banks."""
    browser.get(page.as_uri())
    check(console_errors(browser) == [], "the page with banks loads without console errors")
    call = browser.find_element(By.CSS_SELECTOR, "#b03ac007 a")
    check(call.text == "call_04_c100", "bank 3's call names bank 4's routine as a link")
    call.click()
    check(hash_of(browser) == "#b04lc100", "the call leads to its line in bank 4")
    refs = browser.find_element(By.CSS_SELECTOR, "#b04lc100 .refs")
    check("called from 03:c007" in refs.text, "bank 4's routine lists the call from 03:c007")
    refs.find_element(By.TAG_NAME, "a").click()
    check(hash_of(browser) == "#b03ac007", "the cross-reference leads back into bank 3")
    for text, expected in (("04:c100", "#b04lc100"), ("03:c006", "#b03ac005"),
                           ("call_04_c100", "#b04lc100"), ("0x8000", None)):
        found = search(browser, text)
        if expected is None:
            check(browser.find_element(By.ID, "find-status").text == "not found",
                  f"searching {text!r}, outside the page's banks, finds nothing")
        else:
            check(found == expected, f"searching {text!r} goes to {expected}")
    maps = browser.find_elements(By.CSS_SELECTOR, "svg.map")
    check(len(maps) == 6, "one map for each of the six banks at 0xc000")


def open_large_page(browser, page):
    browser.get(page.as_uri())
    return load_time_ms(browser)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir80", required=True, type=lambda p: str(Path(p).resolve()))
    parser.add_argument("--samples", required=True, type=Path)
    parser.add_argument("--inputs", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--measure-only", action="store_true")
    options = parser.parse_args()
    options.out = options.out.resolve()
    options.out.mkdir(parents=True, exist_ok=True)

    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        large = large_page(options.dir80, scratch)
        if options.measure_only:
            browser = start_browser(scratch / "profile")
            try:
                times = [open_large_page(browser, large) for _ in range(5)]
            finally:
                browser.quit()
            print(json.dumps({"bytes": large.stat().st_size, "load_ms": times}))
            return 0

        # As the README shows it: from the top of the tree, whose paths the
        # page's title shows.
        page = options.out / "sample.html"
        samples = options.samples.resolve()
        make_page(options.dir80, [f"{samples.name}/sample.hex", "--symbols",
                                  f"{samples.name}/sample.sym", "--entry", "0x4000"], page,
                  folder=samples.parent)
        banked = scratch / "banks.html"
        make_page(options.dir80, [str(options.inputs.resolve() / "sample128.szx"), "--start", "0xc000",
                                  "--end", "0xc107"], banked)
        browser = start_browser(scratch / "profile")
        try:
            sample_page(browser, page, options.out / "html-page.png")
            banked_page(browser, banked)

            load = open_large_page(browser, large)
            print(f"64 KiB page ({large.stat().st_size // 1024} KiB): load event after "
                  f"{load:.0f} ms")
            target = browser.execute_script(
                "const links = document.querySelectorAll('.listing a[href^=\"#l\"]');"
                "const a = links[links.length - 1]; a.scrollIntoView(); return a.getAttribute('href');")
            browser.execute_script(
                "document.querySelector('.listing a[href=\"' + arguments[0] + '\"]').click();",
                target)
            check(hash_of(browser) == target and at_line(browser, target[1:]),
                  f"in the 64 KiB page a link near the end goes to its line ({target})")
            check(console_errors(browser) == [], "the 64 KiB page shows no console errors")
        finally:
            browser.quit()

        browser = start_browser(scratch / "profile-no-script", script=False)
        try:
            page_without_script(browser, page)
        finally:
            browser.quit()

    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print(f"screenshot: {options.out / 'html-page.png'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
