# Writes the device functions under CL_DIR as C++ table entries
# {"image/name.cl", R"CLC(...)CLC"}, which the source table puts after the prelude.
file(GLOB_RECURSE bodies RELATIVE ${CL_DIR} ${CL_DIR}/*.cl)
list(SORT bodies)
set(out "// Generated from ${CL_DIR}; do not edit.\n")
foreach(body IN LISTS bodies)
  file(READ ${CL_DIR}/${body} text)
  string(APPEND out "{\"${body}\", R\"CLC(${text})CLC\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "${out}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
