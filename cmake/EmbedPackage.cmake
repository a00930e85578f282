# Writes OUTPUT, a C++ source that holds the text files of the distribution diskette as byte
# arrays, all but the manual, which kupc carries already (cmake/EmbedFile.cmake). PACKAGE_DIR
# holds them.
set(names KuLodDir.BAT KuLodP_D.BAT KuLodPgm.BAT KuSv2Dsk.BAT KuProblm.FRM KuRead.ME)
set(body "")
set(table "")
set(index 0)
foreach(name ${names})
  set(path ${PACKAGE_DIR}/${name})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "the distribution file ${path} is missing")
  endif()
  file(READ ${path} hex HEX)
  file(SIZE ${path} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "constexpr unsigned char File${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${name}\", File${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Made by the build from package/; not to be edited.\n"
  "#include \"host/distribution.h\"\n\n"
  "namespace ku::host {\n\nnamespace {\n${body}}  // namespace\n\n"
  "const PackageText PackageTexts[PackageTextCount] = {\n${table}};\n\n}  // namespace ku::host\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
