# The placeholder assets, written into the source tree's asset folder (where the client finds
# them) by assets/make_placeholders.py; programs and test programs depend on them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(BRYMORAL_ASSET_FOLDER ${PROJECT_SOURCE_DIR}/assets)
set(placeholder_files
  tiles/field.png
  zub/sprites.png zub/items.png zub/monsters-large.png zub/spells.png zub/spells-large.png
  sounds/hit.wav sounds/miss.wav sounds/cast.wav sounds/level-up.wav sounds/pick-up.wav sounds/door.wav
  music/meadow.wav music/cave.wav
  fonts/DejaVuSans.ttf fonts/DejaVuSans-Bold.ttf fonts/DejaVuSansMono.ttf fonts/DejaVuSans-Oblique.ttf)
list(TRANSFORM placeholder_files PREPEND ${BRYMORAL_ASSET_FOLDER}/)
add_custom_command(
  OUTPUT ${placeholder_files}
  COMMAND Python3::Interpreter ${BRYMORAL_ASSET_FOLDER}/make_placeholders.py ${BRYMORAL_ASSET_FOLDER}
  DEPENDS ${BRYMORAL_ASSET_FOLDER}/make_placeholders.py
  COMMENT "Writing the placeholder assets"
  VERBATIM)
add_custom_target(placeholder_assets ALL DEPENDS ${placeholder_files})

if(BRYMORAL_TESTS)
  add_test(NAME Placeholders.FontSearch
           COMMAND ${Python3_EXECUTABLE} ${BRYMORAL_ASSET_FOLDER}/make_placeholders_test.py)
endif()
