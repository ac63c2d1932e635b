# Fails unless the library exports the session's interface, the builders and the driver, and
# nothing beside them.
execute_process(COMMAND nm -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  if(NOT name MATCHES "^(rodezi::(create_rezizodivi|get_current_rezizodivi|destroy_rezizodivi|set_rezizodivi_logger)\\(|rodezi::(ConfigBuilder|GraphBuilder|CommandBuilder|PermissionBuilder)::|rodezi::(gConfigAttrs|gGraphAttrs|gGraphAttrsDefaults|gPermissionAttr)$|RezizodiviTestSuite::)")
    message(FATAL_ERROR "exported beyond the interface: ${name}")
  endif()
endforeach()
foreach(needed "rodezi::create_rezizodivi(" "rodezi::get_current_rezizodivi(" "rodezi::destroy_rezizodivi("
               "rodezi::set_rezizodivi_logger(" "rodezi::ConfigBuilder::config" "rodezi::ConfigBuilder::content_template" "rodezi::GraphBuilder::Build"
               "rodezi::CommandBuilder::ClearAll" "rodezi::PermissionBuilder::build" "RezizodiviTestSuite::stop(")
  string(FIND "${symbols}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not exported: ${needed}")
  endif()
endforeach()
