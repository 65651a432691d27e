# Writes the C++ source that holds a program's usage text (the first
# argument of --help) and its version: cmake -DUSAGE=file -DOUT=file.cc
# -DVERSION=x.y.z -P usage_source.cmake
file(READ ${USAGE} text)
file(WRITE ${OUT}.new
  "// Generated from ${USAGE}.\n"
  "#include \"dos/usage.h\"\n"
  "namespace dos {\n"
  "const char* const kProgramUsage = R\"kxusage(${text})kxusage\";\n"
  "const char* const kProgramVersion = \"${VERSION}\";\n"
  "}  // namespace dos\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
