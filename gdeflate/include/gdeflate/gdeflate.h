#ifndef GDEFLATE_GDEFLATE_H
#define GDEFLATE_GDEFLATE_H
/*
 * GDeflate page decoder.
 *
 * GDeflate is DEFLATE with the compressed bits of one page spread over 32 interleaved bit
 * streams ("lanes") read in a fixed turn order, 32-bit little-endian refills, deferred match
 * copies, stored blocks with a bare 16-bit length, length symbols 285 to 287 coding 3 + 16 extra
 * bits (lengths up to 65538) and distance symbols 30 and 31 (distances up to 65536).
 *
 * Limits: a page decodes into at most the space the caller gives; a match never reaches before
 * the start of its own page's output. The decoder never reads past a page's input (a refill that
 * finds fewer than four bytes left fails the page with GDEFLATE_BAD_DATA) and never writes past
 * the output space. No global state besides the allocation hooks and a processor check made once;
 * one decompressor per thread. On x86-64 processors with AVX-512 whole passes of the 32 lanes are
 * decoded at once, with exactly the results of the lane-by-lane loop used elsewhere.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum DecompressResult {
  GDEFLATE_SUCCESS = 0,
  GDEFLATE_BAD_DATA = 1,
  GDEFLATE_SHORT_OUTPUT = 2,
  GDEFLATE_INSUFFICIENT_SPACE = 3
} DecompressResult;

/* One compressed page (one tile of a tile stream). */
typedef struct InputPage {
  const void* data;
  size_t size;
} InputPage;

/* Opaque decoder state: decode tables and scratch, reused across pages and blocks. */
typedef struct Decompressor Decompressor;

/* Allocates a zero-filled decompressor; NULL when the allocation fails. */
Decompressor* gdeflate_alloc_decompressor(void);

/* Releases a decompressor (NULL is allowed). */
void gdeflate_free_decompressor(Decompressor* decompressor);

/* Decodes `page_count` pages in order into consecutive parts of `out` (`out_size` bytes of
 * room); adds the bytes produced to `*total` when `total` is not NULL. No pages: BAD_DATA. */
DecompressResult gdeflate_decompress(Decompressor* decompressor, const InputPage* pages,
                                     size_t page_count, void* out, size_t out_size, size_t* total);

/* Decodes one page into `out` with `space` bytes of room. Reports the bytes consumed and
 * produced when asked; without `produced`, a page that does not fill `space` exactly gives
 * SHORT_OUTPUT. */
DecompressResult gdeflate_decompress_page(Decompressor* decompressor, const void* in,
                                          size_t in_size, void* out, size_t space, size_t* consumed,
                                          size_t* produced);

/* The allocation hooks (default: the process's malloc and free). */
void* gdeflate_malloc(size_t size);
void gdeflate_free(void* pointer);

#ifdef __cplusplus
}
#endif

#endif /* GDEFLATE_GDEFLATE_H */
