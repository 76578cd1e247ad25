# Every source of ours includes JUCE's module headers, and reading them is most of its compile
# time: the larger targets read them once, from a precompiled header. JUCE's own module sources
# set their switches before they include their module's header, so they never take it
# (brenvale_skip_precompiled_juce_units, called once every target exists).
set(BRENVALE_PCH_CORE <juce_audio_utils/juce_audio_utils.h> <juce_dsp/juce_dsp.h>)
set(BRENVALE_PCH_HOST <juce_audio_processors/juce_audio_processors.h> <juce_gui_extra/juce_gui_extra.h>
                      <juce_audio_formats/juce_audio_formats.h>)

# brenvale_precompile(target CORE|HOST [GTEST]): CORE for targets built on brenvale_core, HOST
# for those built on the VST3 host library; GTEST adds GoogleTest's header.
function(brenvale_precompile target kind)
  set(headers ${BRENVALE_PCH_${kind}})
  if("GTEST" IN_LIST ARGN)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(brenvale_skip_precompiled_juce_units)
  file(GLOB_RECURSE units "${BRENVALE_JUCE_MODULES}/juce_*.cpp")
  get_directory_property(subdirectories DIRECTORY "${PROJECT_SOURCE_DIR}" SUBDIRECTORIES)
  set_source_files_properties(${units} DIRECTORY "${PROJECT_SOURCE_DIR}" ${subdirectories}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
