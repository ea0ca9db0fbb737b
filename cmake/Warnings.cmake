# qv_apply_project_warnings(): builds every target of the project's own code with JUCE's
# recommended warnings, as errors. The JUCE library and the generated binary-data targets keep
# their own flags, and Debian's headers stay SYSTEM, so only our code is held to them.
function(qv_collect_targets folder out)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        qv_collect_targets(${child} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qv_apply_project_warnings)
    qv_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(sources ${target} SOURCES)
        if(target STREQUAL "qv_juce" OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
           OR "${sources}" MATCHES "JuceLibraryCode/BinaryData")
            continue()
        endif()
        target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
        target_compile_options(${target} PRIVATE -Werror)
    endforeach()
endfunction()
