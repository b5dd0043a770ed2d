"""The Dask example of docs/: on a LocalCluster of worker processes, the same
results as one process."""

from __future__ import annotations

import sys
from pathlib import Path

import cloudpickle
import pandas as pd
from dask import distributed

import firtree

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "docs"))
import dask_study  # noqa: E402


def test_study_on_worker_processes_equals_one_process():
    # The workers import firtree from PYTHONPATH; the example itself travels
    # by value, as it does when run as a script.
    cloudpickle.register_pickle_by_value(dask_study)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster, timeout="60s") as client:
        pids = set(client.run(lambda: __import__("os").getpid()).values())
        future = client.compute(dask_study.study(partitions=4, rows=5_000))
        got = future.result(timeout=120)
    assert len(pids) == 2 and not pids & {__import__("os").getpid()}
    expected = pd.concat([firtree.calculate_frame(dask_study.designs(seed, 5_000)) for seed in range(4)])
    pd.testing.assert_frame_equal(got, expected)
    assert got["error"].eq("").all() and len(got) == 20_000
