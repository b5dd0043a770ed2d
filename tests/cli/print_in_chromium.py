#!/usr/bin/python3
"""Prints calculation reports of firtree-calc to PDF in headless Chromium, on
A4 and on Letter as a print dialog would (the paper named by an @page rule
added to a copy), and checks each printed page with poppler-utils:

- every page has the paper's size;
- nothing is scaled: the headline is as tall as in a print of the headline
  alone (Chromium shrinks the whole document when something is wider than the
  page), and no word reaches into the side margins;
- no section heading ends a page: some text follows it on its page;
- the drawing is embedded with at least 200 pixels to the inch.

  print_in_chromium.py FIRTREE_CALC DATA_DIR [OUT_DIR]

DATA_DIR holds 1.bmp for the report's drawing. With OUT_DIR the PDFs are kept
there. Exits 77 (skipped) when Chromium or poppler-utils is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PAPERS = {"A4": (595.28, 841.89), "letter": (612.0, 792.0)}  # points
SIDE_MARGIN = 12 / 25.4 * 72  # the report's left and right page margins
# A designed report: every exit status as documented.
REPORTS = {
    "allowables": (["--allow", "section=1e8", "--allow", "tooth-bending=9e7",
                    "--allow", "pair-bending=1.8e8"], 3),
    "optimum": (["--optimize", "root-force", "--vary", "B2=0.105:0.195", "--vary",
                 "a=0.028:0.052", "--vary", "e1=0.007:0.013", "--allow", "section=89e6",
                 "--allow", "tooth-bending=105e6", "--allow", "tooth-crushing=47e6",
                 "--starts", "2", "--seed", "1"], 0),
    "long-numbers": (["Pu=1.23456789012345e-290", "Rho=0.00000123456789012345",
                      "--allow", "section=1.5e-283", "--allow", "pair-bending=1.23456789e-7"], 3),
    "failed-step": (["e1=0"], 1),
    "failed-input": (["B2=" + "9" * 120 + "x"], 1),
}


def tool(name):
    return shutil.which(name)


def run(command, **kwargs):
    return subprocess.run(command, check=False, capture_output=True, text=True, **kwargs)


def print_pdf(browser, html, pdf, work):
    profile = tempfile.mkdtemp(dir=work)
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--no-pdf-header-footer",
               "--print-to-pdf=" + pdf, "file://" + html]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    result = run(command, timeout=120)
    if result.returncode != 0 or not os.path.getsize(pdf):
        raise RuntimeError(f"{html}: chromium failed:\n{result.stderr}")


def with_paper(source, paper, target, headline_only=False):
    with open(source, encoding="utf-8") as f:
        html = f.read()
    if headline_only:
        html = html[:html.index("</h1>") + len("</h1>")] + "\n</body>\n</html>\n"
    html = html.replace("</head>", f"<style>@page {{ size: {paper}; }}</style>\n</head>", 1)
    with open(target, "w", encoding="utf-8") as f:
        f.write(html)


def page_sizes(pdf):
    info = run(["pdfinfo", "-f", "1", "-l", "9999", pdf]).stdout
    return [(float(w), float(h)) for w, h in
            re.findall(r"Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info)]


def pages(pdf):
    """Per page: its width and its lines, each (words, xMin, yMin, xMax, yMax)."""
    layout = run(["pdftotext", "-bbox-layout", pdf, "-"]).stdout
    result = []
    for page in re.finditer(r'<page width="([\d.]+)" height="[\d.]+">(.*?)</page>', layout, re.S):
        lines = []
        for line in re.finditer(r"<line[^>]*>(.*?)</line>", page.group(2), re.S):
            words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                               r'yMax="([\d.]+)">([^<]*)</word>', line.group(1))
            if words:
                lines.append((" ".join(w[4] for w in words),
                              min(float(w[0]) for w in words), min(float(w[1]) for w in words),
                              max(float(w[2]) for w in words), max(float(w[3]) for w in words)))
        result.append((float(page.group(1)), lines))
    return result


def headline_height(pdf):
    for _, lines in pages(pdf):
        for text, _, y0, _, y1 in lines:
            if text.startswith("Fir-tree root strength check"):
                return y1 - y0
    raise RuntimeError(f"{pdf}: no headline")


def drawing_ppi(pdf):
    listing = run(["pdfimages", "-list", pdf]).stdout.splitlines()[2:]
    # page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    return [min(int(f[12]), int(f[13])) for f in (line.split() for line in listing)]


def check(name, paper, pdf, reference, headings, drawing, problems):
    where = f"{name} on {paper}"
    width, height = PAPERS[paper]
    sizes = page_sizes(pdf)
    if not sizes or any(abs(w - width) > 1 or abs(h - height) > 1 for w, h in sizes):
        problems.append(f"{where}: page sizes {sizes}, not {width} x {height} pt")
    ratio = headline_height(pdf) / headline_height(reference)
    if abs(ratio - 1) > 0.01:
        problems.append(f"{where}: printed at {ratio:.1%} of its size")
    for number, (page_width, lines) in enumerate(pages(pdf), 1):
        for text, x0, _, x1, _ in lines:
            if x0 < SIDE_MARGIN - 1 or x1 > page_width - SIDE_MARGIN + 1:
                problems.append(f"{where}, page {number}: \"{text[:60]}\" reaches into the "
                                f"margin ({x0:.1f} to {x1:.1f} pt of {page_width:.1f})")
        for text, _, _, _, bottom in lines:
            if text in headings and not any(y0 >= bottom for _, _, y0, _, _ in lines):
                problems.append(f"{where}, page {number}: the heading \"{text}\" ends the page")
    if drawing:
        ppi = drawing_ppi(pdf)
        if not ppi or min(ppi) < 200:
            problems.append(f"{where}: the drawing has {ppi} pixels to the inch, not 200 or more")


def main():
    calc, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    keep = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    browser = tool("chromium") or tool("chromium-browser")
    if not browser or not tool("pdftotext") or not tool("pdfinfo") or not tool("pdfimages"):
        print("chromium or poppler-utils is not installed (scripts/bootstrap.sh installs "
              "them): skipped")
        return 77
    problems = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(data, "1.bmp"), work)
        env = dict(os.environ, SOURCE_DATE_EPOCH="1800000000", LC_ALL="C.UTF-8")
        for name, (arguments, expected) in REPORTS.items():
            html = os.path.join(work, name + ".html")
            result = run([calc, "--decimal-mark", ".", "--report", html] + arguments,
                         cwd=work, env=env)
            if result.returncode != expected:
                problems.append(f"{name}: status {result.returncode}, not {expected}: "
                                f"{result.stderr}")
                continue
            with open(html, encoding="utf-8") as f:
                source = f.read()
            headings = {re.sub(r"<[^>]+>", "", h) for h in re.findall(r"<h2>(.*?)</h2>", source)}
            drawing = "data:image/" in source
            for paper in PAPERS:
                stem = os.path.join(work, f"{name}-{paper}")
                with_paper(html, paper, stem + ".html")
                with_paper(html, paper, stem + "-headline.html", headline_only=True)
                print_pdf(browser, stem + ".html", stem + ".pdf", work)
                print_pdf(browser, stem + "-headline.html", stem + "-headline.pdf", work)
                check(name, paper, stem + ".pdf", stem + "-headline.pdf", headings, drawing,
                      problems)
                if keep:
                    os.makedirs(keep, exist_ok=True)
                    shutil.copy(stem + ".pdf", keep)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(REPORTS)} reports printed on {', '.join(PAPERS)} at full size")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
