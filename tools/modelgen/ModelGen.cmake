# Generation of model classes from description files (tools/modelgen/modelgen.py and
# the modules it imports).
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter GLOBAL)

# kelvane_model_generate(<out-var> PACKAGE <name> PREFIX <include prefix>
#                        DESCRIPTIONS <file.model>... [IMPORTS <PACKAGE:PREFIX:file.model>...])
# Writes, under ${PROJECT_BINARY_DIR}/generated/<prefix>, <name>.h/.cpp per description
# file and <PACKAGE>Registration.h/.cpp; sets <out-var> to the generated files. The
# generator runs at build time whenever a description or the generator changes; files
# whose text does not change keep their time stamps, so only affected code recompiles.
function(kelvane_model_generate out_var)
  cmake_parse_arguments(ARG "" "PACKAGE;PREFIX" "DESCRIPTIONS;IMPORTS" ${ARGN})
  set(modelgen ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/modelgen.py)
  # Every module of the generator (not its tests): a change to any of them reruns it.
  file(GLOB modelgen_modules CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.py)
  list(FILTER modelgen_modules EXCLUDE REGEX "test\\.py$")
  set(outdir ${PROJECT_BINARY_DIR}/generated/${ARG_PREFIX})
  set(outputs)
  foreach(desc IN LISTS ARG_DESCRIPTIONS)
    get_filename_component(base ${desc} NAME_WLE)
    # A generated header must not hide a hand-written one of the same include path.
    if(EXISTS ${PROJECT_SOURCE_DIR}/${ARG_PREFIX}/${base}.h)
      message(FATAL_ERROR "${desc}: the generated ${ARG_PREFIX}/${base}.h would clash with the hand-written header; rename the description file")
    endif()
    list(APPEND outputs ${outdir}/${base}.h ${outdir}/${base}.cpp)
  endforeach()
  list(APPEND outputs ${outdir}/${ARG_PACKAGE}Registration.h ${outdir}/${ARG_PACKAGE}Registration.cpp)
  set(import_args)
  set(import_files)
  foreach(imp IN LISTS ARG_IMPORTS)
    list(APPEND import_args --import ${imp})
    string(REGEX REPLACE "^[^:]*:[^:]*:" "" file ${imp})
    list(APPEND import_files ${file})
  endforeach()
  set(stamp ${outdir}/${ARG_PACKAGE}.stamp)
  # -B: the generator imports its sibling modules; no bytecode goes into the source tree.
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${outputs}
    COMMAND Python3::Interpreter -B ${modelgen} --package ${ARG_PACKAGE} --include-prefix ${ARG_PREFIX}
            --out ${outdir} --sources-root ${PROJECT_SOURCE_DIR} ${import_args} ${ARG_DESCRIPTIONS}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${modelgen_modules} ${ARG_DESCRIPTIONS} ${import_files}
    COMMENT "Generating the ${ARG_PACKAGE} model classes"
    VERBATIM)
  set(${out_var} ${outputs} ${stamp} PARENT_SCOPE)
endfunction()
