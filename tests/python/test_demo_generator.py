"""scripts/demo --generator writes its files under build/demo/generic and
leaves nothing in the temporary folder."""
import os
import subprocess


def test_generator_demo_leaves_the_temporary_folder_empty(root, bin_dir, tmp_path):
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    env = dict(os.environ, TMPDIR=str(scratch))
    done = subprocess.run([str(root / "scripts/demo"), "--generator"], cwd=root, env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    assert list(scratch.iterdir()) == []
    work = root / "build/demo/generic"
    for name in ("generic.h", "generic.c", "configsim.c", "configsup.c", "configdsp.c", "makefile"):
        assert (work / name).stat().st_size > 0, name
    assert "The generated files are in %s" % work in done.stdout
