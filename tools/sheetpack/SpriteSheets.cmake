# Sprite sheets made from SVG sources at build time.
#
#   add_sprite_sheets(SOURCE_DIR OUT_DIR OUTPUTS_VAR)
#
# Every folder under SOURCE_DIR that directly holds *.svg files is one sheet,
# named by its path below SOURCE_DIR (which may have several parts, such as
# Overseas/GameUI_Texture_OverSeas). Each SVG is rendered with rsvg-convert at
# its own width and height (pixels of the 1080x1920 reference screen), and
# the pictures of a folder are packed by sheetpack onto pages of at most
# 2048 x 2048, each cropped to its sprites: OUT_DIR/SHEET.png (and
# SHEET.1.png, SHEET.2.png... when there are more) with the index
# OUT_DIR/SHEET.sheet.json. A file pages.json in the sheet folder says which
# pictures share pages (see tools/sheetpack/README.md); without one they share
# as few pages as hold them. The sprite names are the SVG file names without
# extension. The index of every sheet is appended to OUTPUTS_VAR: it is
# written last, after the pages.
#
# A changed SVG renders that picture again and packs its sheet again, as does
# a changed pages.json; adding or removing an SVG or a pages.json re-runs the
# configuration through the glob.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

function(add_sprite_sheets source_dir out_dir outputs_var)
  file(GLOB_RECURSE svgs CONFIGURE_DEPENDS RELATIVE ${source_dir} ${source_dir}/*.svg)
  list(SORT svgs)
  file(GLOB_RECURSE groupings CONFIGURE_DEPENDS RELATIVE ${source_dir} ${source_dir}/*/pages.json)
  # Rendered pictures stay out of the asset folder.
  set(work_dir ${CMAKE_BINARY_DIR}/sprite-pictures)

  set(sheets)
  foreach(rel ${svgs})
    get_filename_component(sheet ${rel} DIRECTORY)
    if(sheet STREQUAL "")
      message(FATAL_ERROR "${source_dir}/${rel}: a picture must lie in a sheet folder below ${source_dir}")
    endif()
    list(APPEND sheets ${sheet})
  endforeach()
  list(REMOVE_DUPLICATES sheets)

  set(outputs ${${outputs_var}})
  foreach(sheet ${sheets})
    set(pictures)
    foreach(rel ${svgs})
      get_filename_component(dir ${rel} DIRECTORY)
      if(NOT dir STREQUAL sheet)
        continue()
      endif()
      get_filename_component(name ${rel} NAME_WLE)
      set(png ${work_dir}/${sheet}/${name}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work_dir}/${sheet}
        COMMAND ${RSVG_CONVERT} --format png --output ${png} ${source_dir}/${rel}
        DEPENDS ${source_dir}/${rel}
        COMMENT "picture ${rel}"
        VERBATIM)
      list(APPEND pictures ${png})
    endforeach()

    set(grouping)
    set(grouping_file)
    if("${sheet}/pages.json" IN_LIST groupings)
      set(grouping_file ${source_dir}/${sheet}/pages.json)
      set(grouping --groups ${grouping_file})
    endif()

    set(sheet_png ${out_dir}/${sheet}.png)
    set(sheet_index ${out_dir}/${sheet}.sheet.json)
    add_custom_command(OUTPUT ${sheet_index}
      BYPRODUCTS ${sheet_png}
      COMMAND sheetpack --out ${out_dir}/${sheet} --padding 2 --extrude 1 --max-size 2048 --tight ${grouping} ${pictures}
      DEPENDS sheetpack ${pictures} ${grouping_file}
      COMMENT "sprite sheet ${sheet}"
      VERBATIM)
    list(APPEND outputs ${sheet_index})
  endforeach()
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()
