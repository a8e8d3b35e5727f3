// libxlsxwriter writes a workbook through temporary files (the rows as they are written, then
// each part of the package assembled before it is compressed) and does not check those writes: on
// a full disk a part goes into the package cut short, or with a hole where the disk was full while
// the rows were copied, and the library still reports success.
//
// While a TempFileWatch lives, the library's temporary files made on its thread are opened through
// a stream of ours that notes every failed write, read or close, so the writer learns of the
// failure directly, without reading the finished package back.
#pragma once

#include <memory>

class TempFileWatch {
  public:
    TempFileWatch();
    ~TempFileWatch();
    TempFileWatch(const TempFileWatch&) = delete;
    TempFileWatch& operator=(const TempFileWatch&) = delete;

    // How many temporary files were made through the watch. 0 means the library made its files
    // without it (a library that does not call its temporary-file function through the dynamic
    // linker): nothing was watched, and the caller must prove the package some other way.
    int files() const;
    // Whether a write, read or close of a watched file failed.
    bool failed() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::shared_ptr<State> outer_;
};
