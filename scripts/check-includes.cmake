# The build's rules about includes, checked on every build (the top CMakeLists runs this before
# the programs are linked) and runnable on its own:
#
#   cmake -DROOTS="Sources;Tests;bench" [-DAPP_DIR=Sources/Orvane -DLAYER_MAP=layers.txt]
#         [-DSTAMP=file] -P scripts/check-includes.cmake
#
# 1. A quoted include names a file from an include root ("State/AppState.h"), never by climbing
#    out of the including file's folder ("../Shell/AppUpdater.h") nor by an absolute path: such an
#    include is found whatever the layers allow, so it would walk past the layer fences.
# 2. With a layer map (one line per app folder: "Folder=Linked;Folders", written when the build
#    is configured), each app folder links exactly the app folders its code includes: a link that
#    nothing includes is a dependency in name only, and an include that rides on another layer's
#    link breaks as soon as that link goes.
#
# Fails with one line per fault, "path: ..." or "Folder: ...", and touches STAMP otherwise.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOTS)
  message(FATAL_ERROR "check-includes: give the folders to read with -DROOTS=...")
endif()

set(include_regex "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
set(faults "")

function(orvane_sources_under dir out)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.cc")
  list(FILTER found EXCLUDE REGEX "/node_modules/")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The paths a file includes.
function(orvane_includes_of file out)
  file(STRINGS "${file}" lines REGEX "${include_regex}")
  set(result "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${include_regex}")
      list(APPEND result "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

foreach(root IN LISTS ROOTS)
  orvane_sources_under("${root}" files)
  foreach(file IN LISTS files)
    orvane_includes_of("${file}" includes)
    foreach(path IN LISTS includes)
      if(path MATCHES "^/" OR path MATCHES "^[A-Za-z]:[/\\\\]")
        list(APPEND faults "${file}: \"${path}\" is an absolute include: name the file from its layer's include root")
      elseif(path MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND faults "${file}: \"${path}\" climbs out of its folder: name the file from its layer's include root")
      endif()
    endforeach()
  endforeach()
endforeach()

if(LAYER_MAP)
  if(NOT APP_DIR)
    message(FATAL_ERROR "check-includes: a layer map needs -DAPP_DIR, the folder of the app's layers")
  endif()
  file(STRINGS "${LAYER_MAP}" layer_lines)
  set(folders "")
  foreach(line IN LISTS layer_lines)
    string(REGEX MATCH "^([^=]+)=(.*)$" matched "${line}")
    set(folder "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" links "${CMAKE_MATCH_2}")
    list(APPEND folders "${folder}")
    set(links_of_${folder} "${links}")
  endforeach()
  foreach(folder IN LISTS folders)
    orvane_sources_under("${APP_DIR}/${folder}" files)
    set(used "")
    foreach(file IN LISTS files)
      orvane_includes_of("${file}" includes)
      foreach(path IN LISTS includes)
        if(path MATCHES "^([^/]+)/")
          set(other "${CMAKE_MATCH_1}")
          if(NOT other STREQUAL folder AND other IN_LIST folders)
            list(APPEND used "${other}")
          endif()
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES used)
    foreach(linked IN LISTS links_of_${folder})
      if(NOT linked IN_LIST used)
        list(APPEND faults "${folder}: links ${linked} but includes nothing of it")
      endif()
    endforeach()
    foreach(other IN LISTS used)
      if(NOT other IN_LIST links_of_${folder})
        list(APPEND faults "${folder}: includes ${other} but does not link it")
      endif()
    endforeach()
  endforeach()
endif()

if(faults)
  # One unwrapped line per fault, so that each can be read (and searched for) whole.
  foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include rule(s) broken")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
