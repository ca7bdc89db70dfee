# The module layers under src/, lowest first: one entry a layer, the folders of its modules.
# A module may include and link only modules of lower layers; the modules of one layer do
# not know each other. The root CMakeLists.txt adds the folders in this order, and the
# layering test (cmake/check_layers.cmake) holds every #include "x/..." in src/ to it.
set(QLM_LAYERS
  "common"
  "platform codec crypto"
  "net shell"
  "settings hub"
  "mesh"
  "mesh/smooth"
  "appearance"
  "accessories"
  "model/face"
  "model/character"
  "signin updates"
  "screen studio"
  "main")

# Edges that break the layers, each "<from> -> <to>" with what it waits for. The test fails
# on any edge not listed here, and on an entry here that no include needs any more. None
# today: keep it that way.
set(QLM_LAYER_EXCEPTIONS)

# The pair that turns the program's UTF-8 text into paths and back: the only files that
# may make a path from a narrow string (the layers test holds every other file of src/ and
# tests/support/ to it).
set(QLM_PATH_TEXT_FILES
  "src/platform/posix/file_names.cpp"
  "src/platform/windows/file_names.cpp")
