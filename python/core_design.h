// Design files in firtree._core: read and checked as firtree-calc reads
// them (formats/design_file.h), written through a temporary file.
#pragma once

#include <pybind11/pybind11.h>

namespace firtree::python {

// Adds read_design_file, write_design_file and DesignFileError (a
// ValueError) to the module.
void DefineDesignFiles(pybind11::module_& m);

}  // namespace firtree::python
