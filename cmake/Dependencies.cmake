# Third-party code comes from Debian's packages; nothing is vendored.
#   libglm-dev   vectors, quaternions, matrices (header-only)
#   libstb-dev   PNG reading (header-only here; the implementation is compiled in
#                engine/image/image.cpp so the browser build gets it too)
#   libopenal-dev   OpenAL Soft, the sound output (the browser build links emscripten's
#                   own OpenAL over Web Audio instead)
#   libgtest-dev, libbenchmark-dev   tests and benchmarks (native builds only)
add_library(prism_thirdparty INTERFACE)

if(EMSCRIPTEN)
  # emscripten has its own sysroot; expose only the two header-only libraries from /usr/include.
  set(_em_include "${CMAKE_BINARY_DIR}/em-include")
  file(MAKE_DIRECTORY "${_em_include}")
  foreach(_lib glm stb)
    if(NOT EXISTS "/usr/include/${_lib}")
      message(FATAL_ERROR "/usr/include/${_lib} is missing: install the Debian package lib${_lib}-dev")
    endif()
    file(CREATE_LINK "/usr/include/${_lib}" "${_em_include}/${_lib}" SYMBOLIC)
  endforeach()
  target_include_directories(prism_thirdparty SYSTEM INTERFACE "${_em_include}")
  target_link_options(prism_thirdparty INTERFACE -lopenal)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLM REQUIRED IMPORTED_TARGET glm)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
  target_link_libraries(prism_thirdparty INTERFACE PkgConfig::OPENAL)
  # Only the headers of stb: the Debian static library is not used.
  target_include_directories(prism_thirdparty SYSTEM INTERFACE ${GLM_INCLUDE_DIRS})
endif()
target_compile_definitions(prism_thirdparty INTERFACE GLM_FORCE_SILENT_WARNINGS)
