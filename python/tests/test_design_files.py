"""Design files through the module: load_design and save_design, read by the
same compiled reader as firtree-calc --design."""

from __future__ import annotations

import json
import subprocess

import pytest

import firtree

VARY = {"B2": (0.1, 0.2), "a": (0.03, 0.05)}
ALLOWABLES = {"SectionTotal": 1e8, "ToothBending": 1.5e8}


def test_saved_optimum_reproduces_its_stresses_exactly(tmp_path):
    result = firtree.optimize("root-force", vary=VARY, allowables=ALLOWABLES)
    path = tmp_path / "opt.toml"
    firtree.save_design(path, result["optimum"]["inputs"], allowables=ALLOWABLES, vary=VARY,
                        title="Stage 5", author="R. Ivanova")
    design = firtree.load_design(path)
    assert (design.title, design.author, design.project) == ("Stage 5", "R. Ivanova", "")
    assert design.allowables == ALLOWABLES
    assert design.vary == {"B2": ("0.1", "0.2"), "a": ("0.03", "0.05")}
    assert dict(firtree.calculate(design.inputs, mark=design.mark)) == result["optimum"]["stresses"]
    # Usable with the studies as it stands: the same optimisation again.
    again = firtree.optimize("root-force", vary=design.vary, allowables=design.allowables,
                             inputs=design.inputs, mark=design.mark)
    assert again["optimum"]["stresses"] == result["optimum"]["stresses"]


def test_both_faces_read_a_file_alike(tmp_path, firtree_calc):
    path = tmp_path / "d.toml"
    path.write_text('[design]\ndecimal_mark = ","\n[inputs]\nB2 = "150 mm"\na = 0.0314\n'
                    'n = 3000\n[allowables]\nsection = 3e8\n', encoding="utf-8")
    design = firtree.load_design(path)
    assert design.mark == ","
    assert design.inputs == {"B2": "150 mm", "a": "0,0314", "n": "3000"}
    done = subprocess.run([firtree_calc, "--design", str(path), "--format", "json"],
                          capture_output=True, text=True, check=True)
    assert json.loads(done.stdout)["values"] == dict(firtree.calculate(design.inputs, mark=","))
    # A file the module writes is one firtree-calc reads as the same design.
    saved = tmp_path / "saved.toml"
    firtree.save_design(saved, design, title="copy")
    done = subprocess.run([firtree_calc, "--design", str(saved), "--format", "json"],
                          capture_output=True, text=True, check=True)
    assert json.loads(done.stdout)["values"] == dict(firtree.calculate(design.inputs, mark=","))
    assert firtree.load_design(saved).title == "copy"


@pytest.mark.parametrize("text, message", [
    ('[design]\nsheet = "2"\n', "bad.toml:2: [design] sheet: unknown key"),
    ("[inputs]\nB2 = 0.15\n[input]\nn = 1\n", "bad.toml:3: [input]: unknown table"),
    ("[inputs]\nn = true\n", "bad.toml:2: [inputs] n: a text or a number, not a true or false"),
    ('[inputs]\n\nB2 = "0.15x"\n', "bad.toml:3: [inputs] B2: '0.15x' is not a valid floating point value"),
    ("[inputs]\nb2 = 1\n", "bad.toml:2: [inputs] b2: unknown input"),
    ('[allowables]\nsection = "high"\n', "bad.toml:2: [allowables] section: 'high' is not a valid"),
    ('[vary]\nB2 = "0.1"\n', 'bad.toml:2: [vary] B2: a range FROM:TO, not "0.1"'),
    ("[inputs]\nB2 = 0.15 mm\n", "bad.toml:2:"),
])
def test_malformed_files_name_file_line_and_key(tmp_path, text, message):
    path = tmp_path / "bad.toml"
    path.write_text(text, encoding="utf-8")
    with pytest.raises(firtree.DesignFileError) as raised:
        firtree.load_design(path)
    assert str(raised.value).startswith(str(path)[: -len("bad.toml")] + message)
    assert isinstance(raised.value, ValueError)


def test_save_design_refuses_what_no_file_can_hold(tmp_path):
    with pytest.raises(ValueError, match="unknown input"):
        firtree.save_design(tmp_path / "x.toml", {"b2": 0.15})
    with pytest.raises(ValueError, match="no value a design can have"):
        firtree.save_design(tmp_path / "x.toml", {"B2": float("nan")})
    with pytest.raises(TypeError, match="a pair"):
        firtree.save_design(tmp_path / "x.toml", {}, vary={"B2": 0.1})
    with pytest.raises(OSError, match="the design cannot be written"):
        firtree.save_design(tmp_path / "no" / "x.toml", {"B2": 0.15})
    assert list(tmp_path.iterdir()) == []
    with pytest.raises(OSError):
        firtree.load_design(tmp_path / "none.toml")


def test_numbers_are_written_in_the_units_asked_for(tmp_path):
    path = tmp_path / "mm.toml"
    firtree.save_design(path, {"B2": 0.15, "a": 0.0314400521563371, "n": 3000},
                        allowables={"SectionTotal": 89e6}, units={"B2": "mm", "a": "mm", "SectionTotal": "MPa"})
    text = path.read_text(encoding="utf-8")
    assert 'B2 = "150 mm"\na = "31.4400521563371 mm"\nn = "3000"\n' in text
    assert 'SectionTotal = "89 MPa"\n' in text
    design = firtree.load_design(path)
    assert design.allowables == {"SectionTotal": 89e6}
    assert dict(firtree.calculate(design.inputs)) == dict(firtree.calculate(B2=0.15, a=0.0314400521563371))
    with pytest.raises(ValueError, match='B2: "MPa" is no unit of a length'):
        firtree.save_design(path, {"B2": 0.15}, units={"B2": "MPa"})
