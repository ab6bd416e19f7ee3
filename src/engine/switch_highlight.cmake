# The switch highlight, the engine's one Qt view: apart from the core engine target so that
# the engine stays free of Qt. Included from the top level, so paths are spelled from this
# file's folder.
add_library(pivora_switch_highlight STATIC ${CMAKE_CURRENT_LIST_DIR}/switch_highlight.cpp)
target_include_directories(pivora_switch_highlight PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pivora_switch_highlight
  PUBLIC pivora_desktop pivora_display
  PRIVATE pivora_overlay_panel pivora_settings_window)
