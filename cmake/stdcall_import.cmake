# Our DLLs export __stdcall functions without their @N suffix (--kill-at), while
# a C or C++ caller refers to name@N. An import library made from the DLL's .def
# with dlltool -k joins the two:
#   qlm_stdcall_import(NAME dll_target DEF def_file)  ->  INTERFACE target NAME
function(qlm_stdcall_import name dll_target def_file)
  find_program(QLM_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  get_filename_component(dll_name ${def_file} NAME_WE)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/lib${dll_name}_stdcall.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${QLM_DLLTOOL} -d ${def_file} -D ${dll_name}.dll -k -l ${library}
    DEPENDS ${dll_target} ${def_file}
    COMMENT "Import library of ${dll_name}.dll for __stdcall callers")
  add_custom_target(${name}_file DEPENDS ${library})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${library})
  add_dependencies(${name} ${name}_file)
endfunction()
