"""Turns a user guide written in Markdown into one self-contained HTML page
(styles inline, nothing fetched), which a double-click opens in the browser.
Links to the other guide's .md file point at its .html page.

usage: guide_html.py GUIDE.md OUT.html LANG
"""
import html
import re
import sys

import markdown  # Debian: python3-markdown

STYLE = """
body { font-family: "Malgun Gothic", "Segoe UI", sans-serif; line-height: 1.6; max-width: 46em;
       margin: 2em auto; padding: 0 1em; color: #1b1b1b; }
h1, h2 { line-height: 1.25; } h2 { margin-top: 2em; border-bottom: 1px solid #ddd; padding-bottom: .2em; }
code, pre { font-family: Consolas, "D2Coding", monospace; background: #f3f3f3; border-radius: 3px; }
code { padding: 0 .25em; } pre { padding: .6em .8em; overflow-x: auto; } pre code { padding: 0; }
table { border-collapse: collapse; margin: 1em 0; } th, td { border: 1px solid #ccc; padding: .3em .6em;
       vertical-align: top; text-align: left; } th { background: #f3f3f3; }
"""


def convert(source, lang):
    body = markdown.markdown(source, extensions=["tables", "sane_lists"], output_format="html")
    body = re.sub(r'href="([^":/]+)\.md"', r'href="\1.html"', body)
    match = re.search(r"^#\s+(.+)$", source, re.M)
    title = html.escape(match.group(1).strip() if match else "Lumaro")
    return (f'<!DOCTYPE html>\n<html lang="{lang}">\n<head>\n<meta charset="utf-8">\n'
            f'<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            f"<title>{title}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}\n</body>\n</html>\n")


def main(source_path, out_path, lang):
    with open(source_path, encoding="utf-8") as f:
        page = convert(f.read(), lang)
    with open(out_path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:4])
