# Warnings as errors on the project's own sources only (JUCE's module sources are
# compiled in the same targets and give false positives at -O3).
function(brenvale_project_warnings target)
  get_target_property(_srcs ${target} SOURCES)
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "^${PROJECT_SOURCE_DIR}/(engine|presets|widgets|editor|plugin|tools|tests|bench)/")
      set_source_files_properties(${_s} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wno-unused-parameter;-Werror")
    endif()
  endforeach()
endfunction()
