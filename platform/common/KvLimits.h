// Named limits against runaway input: each bounds what a hostile or broken document could
// otherwise grow without end.
#pragma once

#include <cstdint>

// Distinct names interned at run time (element, attribute and keyword names of documents);
// names are never freed, so a document inventing names without end must not exhaust memory.
inline constexpr int32_t kMaxInternedNames = 1 << 22;

// Shaped texts kept per font (slots of its direct-mapped cache), so word measurement stays
// fast without the cache growing with the document.
inline constexpr int32_t kMaxShapeCacheEntries = 8192;
// Texts longer than this are shaped without being cached: a cache is for words, and long
// texts would fill it with entries that are rarely measured again.
inline constexpr int32_t kMaxShapeCacheTextLength = 512;
// Bytes of text and glyphs the shape cache of one font holds before it starts afresh: slots
// holding long texts would otherwise let it grow with the document up to its slot count.
inline constexpr int64_t kMaxShapeCacheBytes = 2 * 1024 * 1024;
// Words shaped apart and kept per font (slots of a second direct-mapped cache), so that a
// paragraph's repeated words are shaped once; bounded like the texts' cache.
inline constexpr int32_t kMaxWordShapeCacheEntries = 8192;
inline constexpr int64_t kMaxWordShapeCacheBytes = 1024 * 1024;
// Script and feature sets whose lookups a font has been checked for reaching across a space;
// a document asking for more sets gets its texts shaped whole.
inline constexpr int32_t kMaxWordSplitRules = 64;
// Font files registered by documents or settings; each one is opened and kept.
inline constexpr int32_t kMaxRegisteredFonts = 4096;
// Fonts tried when looking for one that has a character none of the chosen families has.
inline constexpr int32_t kMaxFallbackCandidates = 64;
// Emptied computed-value caches a thread keeps for reuse (each keeps its room): deeper FO
// nestings than this make fresh ones rather than hold memory after the walk.
inline constexpr int32_t kMaxPooledComputedCaches = 64;
// What a thread keeps for reuse of the FOs' formatting-time keeps, on the same terms.
inline constexpr int32_t kMaxPooledFormattingKeeps = 64;

// Pixels along one side of an image; far beyond any page at any resolution, so a larger value
// is a broken or hostile header.
inline constexpr int32_t kMaxImageDimension = 1 << 20;
// Pixels of one image (width times height), what a renderer would have to decode.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 30;
// Bytes of an image held in memory at once (data: URIs, base64 data, streams, SVG text).
inline constexpr int64_t kMaxImageSourceBytes = int64_t(256) << 20;
// Bytes the PNG reader may allocate for one ancillary chunk; only the size and resolution
// chunks are kept, so anything larger is not worth inflating.
inline constexpr int32_t kMaxImageChunkBytes = 1 << 20;
// Pages counted in a multi-page image; the count walks a chain of directories in the file.
inline constexpr int32_t kMaxImagePages = 1 << 16;
// Images the graphic loader keeps for reuse; each holds only sizes, never pixels.
inline constexpr int32_t kMaxCachedImages = 256;

// Element nesting of XML documents: tree code inherits properties and resolves base URIs up
// the ancestors, recursively, about 640 bytes of stack a level; at this depth a formatting
// thread with a 512 KiB stack keeps a third of it spare. No real document comes near it.
inline constexpr int32_t kMaxXmlNestingDepth = 512;
// Entity expansion of XML documents ("billion laughs"): once the expanded output passes the
// threshold, it may be at most this many times the input.
inline constexpr float kMaxXmlEntityAmplification = 100.0f;
inline constexpr unsigned long long kXmlEntityAmplificationThreshold = 8ull << 20;
// Largest read chunk of the incremental XML loader: a chunk doubles while it yields no event
// (one huge tag), so a long token is not scanned again from its start for every small chunk.
inline constexpr int32_t kMaxXmlReadChunkBytes = 64 << 20;
// Distinct names the XML loader remembers the codes of; beyond it names are looked up each time.
inline constexpr int32_t kMaxXmlNameCacheEntries = 1 << 16;

// Longest name, number or unit token of property text. Names are interned for the life of
// the process, so an endless name in a document must not become an endless table entry.
// Quoted strings are not bounded by this: they may legitimately hold whole data URIs.
inline constexpr int32_t kMaxPropertyTokenLength = 1024;
// Deepest nesting of parentheses in a property expression, and of compound values in
// property text, so that evaluating or parsing hostile text cannot exhaust the stack.
inline constexpr int32_t kMaxPropertyNestingDepth = 64;
// Largest intrinsic size of an image, in points (about 350 m): a header or SVG root that asks
// for more is broken or hostile, and lengths must stay finite as 32-bit floats.
inline constexpr double kMaxImageExtent = 1.0e6;
// Bytes of an SVG file read before its root element starts: only the root's start tag is
// needed, and the parser would otherwise hold a huge comment or prolog in memory whole.
inline constexpr int64_t kMaxSvgPrologBytes = int64_t(16) << 20;
// Characters of one attribute value of the option setting file: options are words, numbers,
// paths and command lines, so a longer value is broken or hostile.
inline constexpr int32_t kMaxOptionValueLength = 1 << 20;
// Characters of a value, file name or excerpt quoted in a message (cut with "..."): the line
// and column locate the text, and a 20 MB attribute must not give a 20 MB line on stderr.
inline constexpr int32_t kMaxMessageQuoteLength = 160;
// Rounds a renderer's page count waits for the formatting side when the area tree stops
// changing: called from the formatting thread itself nothing would ever change.
inline constexpr int32_t kMaxRendererPollIdleRounds = 64;
// Rounds of that wait in all, however the tree changes.
inline constexpr int32_t kMaxRendererPollRounds = 1 << 16;
// Pages that overflow splitting may add at the end of one FO: each round moves content on,
// so a layout that keeps making pages without end is a fault, not a long document.
inline constexpr int32_t kMaxPageSplitsAtFOEnd = 1 << 16;

// Columns of one table. Column numbers, spans and repeats are cut so that no column lies
// beyond it: every grid row and the column records are as long as the highest column used.
inline constexpr int32_t kMaxTableColumns = 1024;
// Rows one table cell may span. The grid writes every slot of a span before the end of its
// row group cuts it back, so a huge span must not allocate rows first.
inline constexpr int32_t kMaxTableRowsSpanned = 1024;
// A row's cut formats a cell not laid out yet on trial, to the room and a little past it;
// this many walk steps mean the walk went astray.
inline constexpr int64_t kMaxTrialCellSteps = int64_t(1) << 26;
// Pages made one after the other without any of them taking the flow (masters whose bodies
// never match it): past this the document cannot place its flow, and page making stops.
inline constexpr int32_t kMaxPagesWithoutFlow = 1000;
// Page numbers a document may ask for (initial-page-number), either sign: pages counted on
// from it stay far inside 32 bits.
inline constexpr int32_t kMaxPageNumber = 1 << 30;
// Times one container is formatted again to condense its content: each attempt must shrink
// it, but shrinking by ever smaller amounts would never end.
inline constexpr int32_t kMaxCondenseAttempts = 16;
// Pages a host holds back while their numbers wait for later pages (citations of pages still
// to come): past this the oldest is written as it stands, so that a document citing its end
// from every page does not keep all of them in memory.
inline constexpr int32_t kMaxPagesHeldForNumbers = 4096;
// Pieces an overflowing container with overflow repeat is split into, one per split.
inline constexpr int32_t kMaxRepeatPieces = 1 << 12;
// Copies of an overflow replacement string set into one line: a line wider than this many
// copies of a one-character string is beyond any page.
inline constexpr int32_t kMaxReplacementCopies = 1 << 14;
// Entries one walk of a line-number chain visits: a chain holds one entry per counted line of
// a document, far below this.
inline constexpr int32_t kMaxLineNumberChainWalk = 1 << 24;
// Times one main reference area gives up 10pt for content kept with a span row: each time lays
// the page's rows out again, so a very tall page must not relay hundreds of times (128 covers
// pages up to about 1290pt; past it the kept content moves on as it stands).
inline constexpr int32_t kMaxMainAreaShrinks = 128;
