# qv_add_present_subdirectories(<folder>...): adds each folder below the current one that has a
# CMakeLists.txt, in the order given, so a working tree may hold a subset of them.
function(qv_add_present_subdirectories)
    foreach(folder IN LISTS ARGN)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()
