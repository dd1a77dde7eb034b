# Records what each target of the build links, as its target_link_libraries calls name it, for the
# layering check: <build>/layering_links.json, written when the configure of the top folder ends
# (after every target is made). The code model (CMake's file API) tells which libraries a target
# depends on, but not whether a library passes a link on to its users (PUBLIC, INTERFACE) or keeps
# it to itself (PRIVATE): the properties below do.
#   link       LINK_LIBRARIES: every library the target itself links
#   interface  INTERFACE_LINK_LIBRARIES: what its users link through it; a private link of a static
#              library shows as $<LINK_ONLY:name>, linked by its users but not theirs to include
# and, beside the targets, each ALIAS target that a link names with the target it stands for
# (aliases), so that a link through an alias counts as a link to that target.
# Include it once, from any folder of the project.
include_guard(GLOBAL)

function(_layering_json_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(_layering_json_list property target out)
  get_target_property(items ${target} ${property})
  set(json "")
  if(items)
    foreach(item IN LISTS items)
      _layering_json_string("${item}" quoted)
      list(APPEND json "${quoted}")
    endforeach()
  endif()
  list(JOIN json ", " json)
  set(${out} "[${json}]" PARENT_SCOPE)
endfunction()

# Appends to the list named out each ALIAS target among the words of the link items (a generator
# expression's too) as a JSON member "alias": "target".
function(_layering_aliases items out)
  set(found "${${out}}")
  foreach(item IN LISTS items)
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" words "${item}")
    foreach(word IN LISTS words)
      if(TARGET "${word}")
        get_target_property(aliased "${word}" ALIASED_TARGET)
        if(aliased)
          _layering_json_string("${word}" key)
          _layering_json_string("${aliased}" value)
          list(APPEND found "${key}: ${value}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_layering_collect folder out aliases_out)
  set(entries "${${out}}")
  set(aliases "${${aliases_out}}")
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    _layering_json_string("${target}" name)
    _layering_json_string("${type}" type)
    _layering_json_string("${source_dir}" source_dir)
    _layering_json_list(LINK_LIBRARIES ${target} link)
    _layering_json_list(INTERFACE_LINK_LIBRARIES ${target} interface)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${target} ${property})
      if(items)
        _layering_aliases("${items}" aliases)
      endif()
    endforeach()
    list(APPEND entries
      "{\"name\": ${name}, \"type\": ${type}, \"folder\": ${source_dir}, \"link\": ${link}, \"interface\": ${interface}}")
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _layering_collect(${subfolder} entries aliases)
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
  set(${aliases_out} "${aliases}" PARENT_SCOPE)
endfunction()

function(_layering_write_links)
  set(entries "")
  set(aliases "")
  _layering_collect(${CMAKE_SOURCE_DIR} entries aliases)
  list(REMOVE_DUPLICATES aliases)
  list(JOIN entries ",\n  " body)
  list(JOIN aliases ",\n  " named)
  file(WRITE ${CMAKE_BINARY_DIR}/layering_links.json
    "{\"targets\": [\n  ${body}\n],\n \"aliases\": {\n  ${named}\n}}\n")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _layering_write_links)
