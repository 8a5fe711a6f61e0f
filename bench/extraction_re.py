#!/usr/bin/env python3
"""The listing and link extraction written with CPython's re module, timed on the pages the extraction
benchmarks measure, and checked to give exactly Quenlix's rows on each.

Usage: extraction_re.py DIR, where quenlix-extraction-pages wrote the pages and expected.json.
Prints JSON: the CPU seconds per page of each extraction (the median of several rounds), named as the benchmark
it compares with. Exits 1 when a result differs from Quenlix's.
"""
import json
import os
import re
import sys
import time

# The pattern dialect: "." stops at every line break (CR, LF, VT, FF, NEL, LS, PS); \d and \w are ASCII only.
DOT = "[^\n\r\x0b\x0c\x85\u2028\u2029]"
FLAGS = re.ASCII

PAGE_COUNT = re.compile("共\\d+页", FLAGS)
CATEGORY_BLOCK = re.compile('/\\w+/\\w+/\\w+/\\d+/\\d+' + DOT + 'html" class="ulink">[\\S\\s]*?</table>', FLAGS)
FILE_NUMBER = re.compile("\\d+\\.", FLAGS)
CATEGORY_PATH = re.compile("/\\w+/\\w+/\\w+/\\d+/", FLAGS)
CATEGORY_TITLE = re.compile('"ulink">' + DOT + '*?</a>', FLAGS)
DATE = re.compile("\\d+-\\d+-\\d+", FLAGS)
CATEGORY_INTRO = re.compile('2" style="padding-left:3px">' + DOT + '*?<', FLAGS)
SEARCH_BLOCK = re.compile("/\\w+/\\w+/\\w+/\\d+/\\d+\\.html'>[\\S\\s]*?</font> ", FLAGS)
SEARCH_PATH = re.compile("/\\w+/\\w+/\\w+/\\d+/\\d+\\.html", FLAGS)
SEARCH_TITLE = re.compile("'>" + DOT + "*?</a", FLAGS)
SEARCH_INTRO = re.compile("◎" + DOT + "*?<font color='#", FLAGS)
FTP = re.compile('"ftp://' + DOT + '*?"', FLAGS)


def number(digits, what):
    value = int(digits)
    if value > 2**31 - 1:
        raise ValueError(f"{what} does not fit a 32-bit integer: {digits}")
    return value


def page_count(page):
    found = PAGE_COUNT.search(page)
    return number(found.group()[1:-1], "page count") if found else None


def category_page(page, root):
    rows = []
    file_number = 0
    count = page_count(page)
    for block in CATEGORY_BLOCK.finditer(page):
        block = block.group()
        found = FILE_NUMBER.search(block)
        if found:
            file_number = number(found.group()[:-1], "file number")
        found = CATEGORY_PATH.search(block)
        link = root + found.group() + str(file_number) + ".html" if found else None
        found = CATEGORY_TITLE.search(block)
        title = found.group().replace('"ulink">', "").replace("</a>", "") if found else ""
        found = DATE.search(block)
        date = found.group() if found else ""
        found = CATEGORY_INTRO.search(block)
        intro = found.group().replace("<", "").replace('2" style="padding-left:3px">', "") if found else ""
        rows.append({"title": title, "date": date, "intro": intro, "link": link})
    return {"pageCount": count, "rows": rows}


def search_page(page, root):
    rows = []
    count = page_count(page)
    for block in SEARCH_BLOCK.finditer(page):
        block = block.group()
        found = SEARCH_PATH.search(block)
        link = root + found.group() if found else None
        found = SEARCH_TITLE.search(block)
        title = (found.group().replace("<font color='red'>", "").replace("</font>", "").replace("</a", "")
                 .replace("'>", "")) if found else ""
        found = DATE.search(block)
        date = found.group() if found else ""
        found = SEARCH_INTRO.search(block)
        intro = (found.group().replace("<font color='red'>", "").replace("</font>", "")
                 .replace("<font color='#", "")) if found else ""
        rows.append({"title": title, "date": date, "intro": intro, "link": link})
    return {"pageCount": count, "rows": rows}


def ftp_links(page):
    return "".join(match.replace('"', "") + "\r\n" for match in FTP.findall(page))


def cpu_seconds_per_call(extract, rounds=7, least=0.2):
    """The median over rounds of the CPU time of one call, each round long enough to measure."""
    calls = 1
    while True:
        start = time.process_time()
        for _ in range(calls):
            extract()
        spent = time.process_time() - start
        if spent >= least / 4:
            break
        calls *= 4
    calls = max(1, int(calls * least / max(spent, 1e-9)))
    times = []
    for _ in range(rounds):
        start = time.process_time()
        for _ in range(calls):
            extract()
        times.append((time.process_time() - start) / calls)
    return sorted(times)[len(times) // 2]


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "expected.json"), encoding="utf-8") as file:
        expected = json.load(file)
    root = expected["root"]

    def read(name):
        with open(os.path.join(folder, name), encoding="utf-8", newline="") as file:
            return file.read()

    cases = [
        ("ExtractCategoryPage", "category", read("category.html"), lambda page: category_page(page, root)),
        ("ExtractSearchPage", "search", read("search.html"), lambda page: search_page(page, root)),
        ("ExtractFtpLinks", "detail", read("detail.html"), ftp_links),
        ("ExtractCategoryPage2000Films", "films2000", read("films2000.html"), lambda page: category_page(page, root)),
    ]
    figures = {}
    for benchmark, key, page, extract in cases:
        if extract(page) != expected[key]:
            print(f"extraction_re.py: CPython's {key} result differs from Quenlix's", file=sys.stderr)
            return 1
        figures[benchmark] = cpu_seconds_per_call(lambda: extract(page))
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
