# Writes OUTPUT, a C++ source that holds the bytes of INPUT as the array NAME in namespace
# NAMESPACE, with NAME##Size its length. Run with cmake -P at build time, so that a change of the
# data file rebuilds the program that carries it.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "// Made by cmake/EmbedFile.cmake from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n    ${bytes}0};\n"
  "const std::size_t ${NAME}Size = ${size};\n"
  "}  // namespace ${NAMESPACE}\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
