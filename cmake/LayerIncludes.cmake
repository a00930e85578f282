# Checks the arrows between the layers, from the #include lines of every source: each folder may
# include only itself and the folders below it. Run as a test:
#   cmake -DSOURCE_DIR=... -P LayerIncludes.cmake
# The programs see the PC only through program_interface/; no program folder includes another's;
# common/ is shared by the programs and includes only the interface; the PC includes nothing above
# itself. Fails with one line per include that runs against an arrow.

set(allowed_program_interface program_interface)
set(allowed_platform platform program_interface)
set(allowed_common common program_interface)
set(allowed_monitor monitor common program_interface)
set(allowed_viewer viewer common program_interface)
set(allowed_installer installer common program_interface)
set(allowed_shell shell common program_interface)
set(allowed_utilities utilities common program_interface)
set(allowed_editor editor common program_interface)

set(violations "")
foreach(layer program_interface platform common monitor viewer installer shell utilities editor)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" target "${line}")
      string(REGEX MATCH "^[^/]+" folder "${target}")
      if(NOT target MATCHES "/")
        continue()  # a file beside the source
      endif()
      list(FIND allowed_${layer} ${folder} found)
      if(found EQUAL -1)
        string(REPLACE ";" ", " may "${allowed_${layer}}")
        list(APPEND violations "${source}: includes ${target} (${layer}/ may include ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "includes against the layers:\n${text}")
endif()
message(STATUS "every include follows the layers")
