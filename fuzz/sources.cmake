# Written by scripts/list-sources.py; the sources_listed test checks it against the tree.
set(NORVEL_FUZZ_SOURCES
  ai_answer_fuzz.cpp
  cloud_document_fuzz.cpp
  date_parser_fuzz.cpp
  note_file_loader_fuzz.cpp
  note_reader_fuzz.cpp
  wav_cut_fuzz.cpp
  wav_reader_fuzz.cpp
)
