# %% [markdown]
# # How thin may the teeth's tips be?
#
# A short study in the style of a notebook (each `# %%` is a cell; run the
# file as it is, no notebook server needed):
#
#     PYTHONPATH=build/release/python /usr/bin/python3 docs/python_example.py [CHART.png]
#
# The chart goes to CHART.png, or without it to python-example.png beside
# this file (the picture of docs/python.md).
#
# The tooth's thickness at its tip `e2` is swept from 1 mm to 11 mm for
# roots of 3, 4 and 5 teeth, every other input at its default. Where the tip
# is as thick as the base (`e1` = 10 mm) the tooth's flank angle is undefined
# and the calculation fails: that design is a gap in the curves, with its
# message in the table.

# %%
import sys
from pathlib import Path

import matplotlib
import numpy as np
import pandas as pd

import firtree

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# %% [markdown]
# One frame of designs: every tip thickness for every tooth count.

# %%
e2 = np.round(np.linspace(0.001, 0.011, 201), 6)
designs = pd.DataFrame({
    "Nz": np.repeat([3, 4, 5], len(e2)),
    "e2": np.tile(e2, 3),
})
results = firtree.calculate_frame(designs)
print(results[results["error"] != ""][["Nz", "e2", "error"]].to_string(index=False))

# %% [markdown]
# The stresses in a tooth against the tip thickness, in MPa.

# %%
figure, axes = plt.subplots(1, 3, figsize=(11, 3.6), sharex=True, constrained_layout=True)
for (name, title), axis in zip(
        [("ToothBending", "Bending in a tooth"), ("ToothShear", "Shear in a tooth"),
         ("FirstPairBending", "Bending, first pair of teeth")], axes):
    for teeth, rows in results.groupby("Nz"):
        axis.plot(rows["e2"] * 1e3, rows[name] / 1e6, label=f"{teeth} teeth")
    for failed_e2 in results.loc[results["error"] != "", "e2"].unique():
        axis.axvline(failed_e2 * 1e3, color="grey", linestyle=":")
    axis.set_title(title)
    axis.set_xlabel("tooth thickness at the tip e2, mm")
    axis.grid(alpha=0.3)
axes[0].set_ylabel("stress, MPa")
axes[0].legend()
axes[1].annotate("e2 = e1: no flank angle,\n\"Floating point division by zero\"", xy=(10, 0.5),
                 xycoords=("data", "axes fraction"), xytext=(-6, 0), textcoords="offset points",
                 ha="right", fontsize=8, color="grey")
chart = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("python-example.png")
figure.savefig(chart, dpi=90, metadata={"Software": None})
print(f"The chart: {chart}")
