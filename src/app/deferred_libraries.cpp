// The spreadsheet writer, the zip library and the CSV parser are used when a report is written or a
// file imported, never to show the main window. Loaded at start they (with the cryptography and
// compression libraries they bring) cost the dynamic loader about a tenth of the start-up. The
// program links these forwarding functions in their place: each loads its library by name at its
// first call and then calls the library's own function. A function the program uses that is not
// listed here is bound to the library at start as before (the library then loads at start again,
// nothing else changes).
#include <csv.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {
// The function `name` of `library` (a soname, found the way the dynamic loader finds it at start).
// A library that cannot be loaded ends the program with the loader's reason, as a missing library
// did at start before.
void* Function(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "quelvar: 无法载入 %s 的 %s：%s\n", library, name, dlerror());
        std::abort();
    }
    return function;
}

template <typename F>
F Resolve(const char* library, const char* name) {
    return reinterpret_cast<F>(Function(library, name));
}
}  // namespace

// Defines `name` with the library's own declaration (a mismatch does not compile) as a call of the
// library's function, looked up once.
#define QUELVAR_FORWARD(library, result, name, params, args)                 \
    extern "C" result name params {                                          \
        static const auto real = Resolve<decltype(&::name)>(library, #name); \
        return real args;                                                    \
    }

#define XLSX QUELVAR_XLSXWRITER_SONAME
QUELVAR_FORWARD(XLSX, void, chart_axis_set_major_unit, (lxw_chart_axis * axis, double unit), (axis, unit))
QUELVAR_FORWARD(XLSX, lxw_chart_series*, chart_add_series,
                (lxw_chart * chart, const char* categories, const char* values), (chart, categories, values))
QUELVAR_FORWARD(XLSX, void, chart_legend_set_position, (lxw_chart * chart, uint8_t position),
                (chart, position))
QUELVAR_FORWARD(XLSX, void, chart_series_set_categories,
                (lxw_chart_series * series, const char* sheetname, lxw_row_t first_row, lxw_col_t first_col,
                 lxw_row_t last_row, lxw_col_t last_col),
                (series, sheetname, first_row, first_col, last_row, last_col))
QUELVAR_FORWARD(XLSX, void, chart_series_set_labels, (lxw_chart_series * series), (series))
QUELVAR_FORWARD(XLSX, void, chart_series_set_labels_percentage, (lxw_chart_series * series), (series))
QUELVAR_FORWARD(XLSX, void, chart_series_set_name_range,
                (lxw_chart_series * series, const char* sheetname, lxw_row_t row, lxw_col_t col),
                (series, sheetname, row, col))
QUELVAR_FORWARD(XLSX, void, chart_series_set_values,
                (lxw_chart_series * series, const char* sheetname, lxw_row_t first_row, lxw_col_t first_col,
                 lxw_row_t last_row, lxw_col_t last_col),
                (series, sheetname, first_row, first_col, last_row, last_col))
QUELVAR_FORWARD(XLSX, void, chart_title_set_name, (lxw_chart * chart, const char* name), (chart, name))
QUELVAR_FORWARD(XLSX, void, chart_title_set_name_font, (lxw_chart * chart, lxw_chart_font* font),
                (chart, font))
QUELVAR_FORWARD(XLSX, void, format_set_align, (lxw_format * format, uint8_t alignment), (format, alignment))
QUELVAR_FORWARD(XLSX, void, format_set_bold, (lxw_format * format), (format))
QUELVAR_FORWARD(XLSX, void, format_set_border, (lxw_format * format, uint8_t style), (format, style))
QUELVAR_FORWARD(XLSX, void, format_set_font_name, (lxw_format * format, const char* font_name),
                (format, font_name))
QUELVAR_FORWARD(XLSX, void, format_set_font_size, (lxw_format * format, double size), (format, size))
QUELVAR_FORWARD(XLSX, void, format_set_num_format, (lxw_format * format, const char* num_format),
                (format, num_format))
QUELVAR_FORWARD(XLSX, lxw_chart*, workbook_add_chart, (lxw_workbook * workbook, uint8_t chart_type),
                (workbook, chart_type))
QUELVAR_FORWARD(XLSX, lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))
QUELVAR_FORWARD(XLSX, lxw_worksheet*, workbook_add_worksheet,
                (lxw_workbook * workbook, const char* sheetname), (workbook, sheetname))
QUELVAR_FORWARD(XLSX, lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
QUELVAR_FORWARD(XLSX, lxw_workbook*, workbook_new, (const char* filename), (filename))
QUELVAR_FORWARD(XLSX, lxw_workbook*, workbook_new_opt, (const char* filename, lxw_workbook_options* options),
                (filename, options))
QUELVAR_FORWARD(XLSX, void, worksheet_fit_to_pages,
                (lxw_worksheet * worksheet, uint16_t width, uint16_t height), (worksheet, width, height))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_insert_chart_opt,
                (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_chart* chart,
                 lxw_chart_options* user_options),
                (worksheet, row, col, chart, user_options))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_repeat_rows,
                (lxw_worksheet * worksheet, lxw_row_t first_row, lxw_row_t last_row),
                (worksheet, first_row, last_row))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_set_column,
                (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,
                 lxw_format* format),
                (worksheet, first_col, last_col, width, format))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_set_footer, (lxw_worksheet * worksheet, const char* string),
                (worksheet, string))
QUELVAR_FORWARD(XLSX, void, worksheet_set_landscape, (lxw_worksheet * worksheet), (worksheet))
QUELVAR_FORWARD(XLSX, void, worksheet_set_paper, (lxw_worksheet * worksheet, uint8_t paper_type),
                (worksheet, paper_type))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_write_blank,
                (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_format* format),
                (worksheet, row, col, format))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_write_datetime,
                (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime,
                 lxw_format* format),
                (worksheet, row, col, datetime, format))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_write_number,
                (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format),
                (worksheet, row, col, number, format))
QUELVAR_FORWARD(XLSX, lxw_error, worksheet_write_string,
                (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string,
                 lxw_format* format),
                (worksheet, row, col, string, format))
#undef XLSX

#define ZIP QUELVAR_LIBZIP_SONAME
QUELVAR_FORWARD(ZIP, int, zip_close, (zip_t * archive), (archive))
QUELVAR_FORWARD(ZIP, void, zip_discard, (zip_t * archive), (archive))
QUELVAR_FORWARD(ZIP, int, zip_fclose, (zip_file_t * file), (file))
QUELVAR_FORWARD(ZIP, zip_int64_t, zip_file_add,
                (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags),
                (archive, name, source, flags))
QUELVAR_FORWARD(ZIP, zip_file_t*, zip_fopen, (zip_t * archive, const char* name, zip_flags_t flags),
                (archive, name, flags))
QUELVAR_FORWARD(ZIP, zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length),
                (file, buffer, length))
QUELVAR_FORWARD(ZIP, zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))
QUELVAR_FORWARD(ZIP, zip_source_t*, zip_source_buffer,
                (zip_t * archive, const void* data, zip_uint64_t length, int freep),
                (archive, data, length, freep))
QUELVAR_FORWARD(ZIP, void, zip_source_free, (zip_source_t * source), (source))
QUELVAR_FORWARD(ZIP, int, zip_stat, (zip_t * archive, const char* name, zip_flags_t flags, zip_stat_t* st),
                (archive, name, flags, st))
QUELVAR_FORWARD(ZIP, void, zip_stat_init, (zip_stat_t * st), (st))
QUELVAR_FORWARD(ZIP, const char*, zip_strerror, (zip_t * archive), (archive))
#undef ZIP

#define CSV QUELVAR_LIBCSV_SONAME
QUELVAR_FORWARD(CSV, int, csv_fini,
                (struct csv_parser * p, void (*cb1)(void*, size_t, void*), void (*cb2)(int, void*),
                 void* data),
                (p, cb1, cb2, data))
QUELVAR_FORWARD(CSV, void, csv_free, (struct csv_parser * p), (p))
QUELVAR_FORWARD(CSV, int, csv_init, (struct csv_parser * p, unsigned char options), (p, options))
QUELVAR_FORWARD(CSV, size_t, csv_parse,
                (struct csv_parser * p, const void* s, size_t len, void (*cb1)(void*, size_t, void*),
                 void (*cb2)(int, void*), void* data),
                (p, s, len, cb1, cb2, data))
QUELVAR_FORWARD(CSV, void, csv_set_delim, (struct csv_parser * p, unsigned char c), (p, c))
QUELVAR_FORWARD(CSV, void, csv_set_space_func, (struct csv_parser * p, int (*f)(unsigned char)), (p, f))
#undef CSV
