"""The README's Python example prints what the README says it prints."""

import contextlib
import io
import pathlib
import re

README = pathlib.Path(__file__).resolve().parent.parent.parent / "README.md"


def test_the_readme_example_prints_what_it_shows(monkeypatch):
    text = README.read_text(encoding="utf-8")
    m = re.search(r"```python\n(.*?)```\n\nprints\n\n```text\n(.*?)```", text, re.S)
    assert m, "the README's Python example and the lines it prints"
    code, shown = m.groups()
    monkeypatch.chdir(README.parent)  # its path is relative to the source tree
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "README.md", "exec"), {})
    assert out.getvalue() == shown
    assert len(code.strip().splitlines()) == 3
