"""Builds the Python module "quintrel" with the project's CMake (the one list of sources),
for the interpreter that runs this file:

    python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation --no-index .
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call(["cmake", "-S", str(SOURCE), "-B", str(build),
                               "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                               "-DQUINTREL_REQUIRE_PYTHON=ON",
                               f"-DPython3_EXECUTABLE={sys.executable}"])
        jobs = os.environ.get("QUINTREL_BUILD_JOBS", "4")
        subprocess.check_call(["cmake", "--build", str(build), "--target", "quintrel_python",
                               "-j", jobs])
        built = next((build / "python").glob("quintrel*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        shutil.copyfile(SOURCE / "python" / "quintrel.pyi", target.parent / "quintrel.pyi")


def version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(quintrel VERSION ([0-9.]+)", text).group(1)


setup(
    name="quintrel",
    version=version(),
    description="Strong-motion records in the fixed-column volume format as numpy arrays",
    ext_modules=[Extension("quintrel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    zip_safe=False,
)
