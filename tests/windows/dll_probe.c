/* A plain C program that uses QlmKMap.dll only through LoadLibrary and
 * GetProcAddress, as any Windows program can: hot key defaults, a setting that
 * lands in the real registry, and a hand-made compiled keymap queried through
 * the catalogue and typed through qlmTranslit.
 *
 * usage: dll_probe QlmKMap.dll tiny_keymap.hex WORKDIR SOURCE.qkt
 * (the source must compile without warnings: a warning is a message box) */
#include <windows.h>
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>

typedef WORD(WINAPI *GetHotKeyFn)(WORD *, WORD *);
typedef void(WINAPI *SetHotKeyFn)(WORD, WORD);
typedef void(WINAPI *SetStringFn)(const char *, const char *);
typedef BOOL(WINAPI *GetStringFn)(const char *, char *, int);
typedef int(WINAPI *LoadKMapsFn)(const char *);
typedef char *(WINAPI *TextQueryFn)(int, char *, int);
typedef int(WINAPI *IntQueryFn)(int);
typedef int(WINAPI *IconFn)(int, BOOL);
typedef BOOL(WINAPI *FormatFn)(int, const char *, BYTE *, BYTE *, BYTE *);
typedef const WCHAR *(WINAPI *ViramaFn)(int);
typedef BOOL(WINAPI *NonSeparatorFn)(int, WCHAR);
typedef const char *(WINAPI *LoadKMapFn)(const char *);
typedef int(WINAPI *Txt2BinFn)(const char *, const char *);
typedef char *(WINAPI *ErrorStringFn)(char *, int);

/* The conversion record as the hook owns it: 371 packed bytes, zero-filled by
 * the caller; the engine creates the history object and the owner destroys it
 * through its virtual destructor. */
#pragma pack(push, 1)
typedef struct {
    DWORD ordinal, section;
    WCHAR output[33];
    char tag[8];
} QlmHistoryEntry;
typedef struct {
    DWORD window, outputKind;
    BYTE literalMode;
    int kmapId, pendingBackspaces, pendingRetyped, inputLength, dictionaryLanguage;
    char input[256];
    QlmHistoryEntry deferredForm;
    void *history;
} QlmTranslitContext;
#pragma pack(pop)
typedef char contextIs371Bytes[sizeof(QlmTranslitContext) == 371 ? 1 : -1];
typedef char historyIsAt367[offsetof(QlmTranslitContext, history) == 367 ? 1 : -1];
typedef BOOL(WINAPI *TranslitFn)(QlmTranslitContext *, int *, WCHAR *, DWORD);
/* Slot 1 of the vtable: the deleting destructor (slot 0 only destroys). */
typedef void(__attribute__((thiscall)) * DeletingDestructorFn)(void *);

static int failures = 0;
static HMODULE dll;

#define CHECK(cond, ...)                          \
    do {                                          \
        if (cond) {                               \
            printf("ok: " __VA_ARGS__);           \
        } else {                                  \
            printf("FAILED: " __VA_ARGS__);       \
            failures++;                           \
        }                                         \
        printf("\n");                             \
    } while (0)

/* Returned as a plain pointer: each caller casts it to the export's own type. */
static void *need(const char *name) {
    FARPROC p = GetProcAddress(dll, name);
    if (!p) {
        printf("FAILED: export %s missing\n", name);
        exit(1);
    }
    return (void *)(INT_PTR)p;
}

/* Hex bytes, "00*N" runs, "#" comments: the project's hand-written fixture format. */
static int hexToFile(const char *hexPath, const char *outPath) {
    FILE *in = fopen(hexPath, "r"), *out = fopen(outPath, "wb");
    char line[512];
    if (!in || !out) return 0;
    while (fgets(line, sizeof line, in)) {
        char *hash = strchr(line, '#'), *token;
        if (hash) *hash = 0;
        for (token = strtok(line, " \t\r\n"); token; token = strtok(NULL, " \t\r\n")) {
            unsigned value = (unsigned)strtoul(token, NULL, 16);
            char *star = strchr(token, '*');
            long repeat = star ? atol(star + 1) : 1;
            while (repeat-- > 0) fputc((int)value, out);
        }
    }
    fclose(in);
    return fclose(out) == 0;
}

static void deleteHistory(QlmTranslitContext *context) {
    if (context->history) ((DeletingDestructorFn)(*(void ***)context->history)[1])(context->history);
    context->history = NULL;
}

static void startContext(QlmTranslitContext *context, const char *input) {
    memset(context, 0, sizeof *context);
    context->kmapId = 0;
    context->inputLength = (int)strlen(input);
    memcpy(context->input, input, strlen(input));
}

/* qlmTranslit as the hook calls it, on the catalogue's keymap 0 (tiny_keymap.hex:
 * "k" gives U+0915 unless "kh" follows, the virama joins consonants). */
static void checkTranslit(void) {
    TranslitFn translit = (TranslitFn)need("qlmTranslit");
    QlmTranslitContext context;
    WCHAR output[300];
    int erase = -1, n, i, untouched = 1;

    startContext(&context, "k");
    memset(output, 0xFF, sizeof output);
    CHECK(!translit(&context, &erase, output, 0), "'k' alone waits for a longer key");
    CHECK(context.inputLength == 1 && context.input[0] == 'k', "and stays pending (%d)", context.inputLength);

    context.input[1] = 'k';
    context.inputLength = 2;
    CHECK(translit(&context, &erase, output, 0) && output[0] == 0x0915 && output[1] == 0,
          "'kk' converts the first k to U+0915 (%#x %#x)", output[0], output[1]);
    CHECK(erase == 1, "erasing the k shown (%d)", erase);
    CHECK(context.inputLength == 1 && strcmp(context.input, "k") == 0, "the second k stays pending");
    CHECK(context.history != NULL, "the engine created the history");
    CHECK(context.kmapId == 0 && context.window == 0, "the caller's fields are kept");
    deleteHistory(&context);

    /* 255 pending consonants make 509 units: one call returns at most 255 and a terminator. */
    memset(&context, 0, sizeof context);
    memset(context.input, 'k', 255);
    context.inputLength = 255;
    memset(output, 0xFF, sizeof output);
    CHECK(translit(&context, &erase, output, 0), "a full input converts");
    for (n = 0; n < 300 && output[n] != 0; ++n) {}
    for (i = n + 1; i < 300; ++i) untouched &= output[i] == 0xFFFF;
    CHECK(n > 0 && n <= 255 && untouched, "the output is bounded: %d units, nothing written after the terminator", n);
    CHECK(output[0] == 0x0915 && output[1] == 0x094D, "and starts with k, virama (%#x %#x)", output[0], output[1]);
    CHECK(context.inputLength > 0, "the rest waits in the context (%d)", context.inputLength);
    deleteHistory(&context);
}

/* The product key below the store's root for this probe (QUILMAR_REGISTRY_ROOT,
   set by CTest, else a key of its own), never the one of a real installation. */
static char productKey[300];

static void chooseProductKey(void) {
    char root[256];
    DWORD length = GetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", root, sizeof root);
    if (length == 0 || length >= sizeof root) {
        strcpy(root, "Software\\QuilmarProbe");
        if (!SetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", root)) exit(2);
    }
    snprintf(productKey, sizeof productKey, "%s\\Software\\Quilmar", root);
}

static DWORD registryNumberIn(const char *keyPath, const char *name) {
    DWORD value = 0xFFFFFFFF, size = sizeof value, type = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE *)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
        value = 0xFFFFFFFF;
    RegCloseKey(key);
    return value;
}

static DWORD registryNumber(const char *name) { return registryNumberIn(productKey, name); }

int main(int argc, char **argv) {
    char keymapDir[MAX_PATH], keymapPath[MAX_PATH], tempDir[MAX_PATH], buffer[300];
    WORD key = 0, mod = 0;
    DWORD installedKey;
    BYTE rich = 9, html = 9, direct = 9;
    if (argc != 5) {
        fprintf(stderr, "usage: dll_probe QlmKMap.dll tiny_keymap.hex WORKDIR SOURCE.qkt\n");
        return 2;
    }
    chooseProductKey();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, productKey);
    dll = LoadLibraryA(argv[1]);
    if (!dll) {
        printf("FAILED: LoadLibrary(%s): error %lu\n", argv[1], GetLastError());
        return 1;
    }

    /* Hot key defaults from an empty registry, then one written through the DLL. */
    ((GetHotKeyFn)need("qlmGetHotKey"))(&key, &mod);
    CHECK(key == 0x54 && mod == 3, "enable hot key defaults to Ctrl+Shift+T (%#x, %u)", key, mod);
    ((GetHotKeyFn)need("qlmGetPastelitHotKey"))(&key, &mod);
    CHECK(key == 0x49 && mod == 3, "paste hot key defaults to Ctrl+Shift+I");
    ((GetHotKeyFn)need("qlmGetNextHotKey"))(&key, &mod);
    CHECK(key == 0x4E && mod == 3, "next hot key defaults to Ctrl+Shift+N");
    ((GetHotKeyFn)need("qlmGetMultiMapHotKey"))(&key, &mod);
    CHECK(key == 0 && mod == 0, "multi-keymap hot key is unassigned");
    installedKey = registryNumberIn("Software\\Quilmar", "wKey");
    ((SetHotKeyFn)need("qlmSetHotKey"))(0x4B, 6);
    CHECK(registryNumberIn("Software\\Quilmar", "wKey") == installedKey, "an installation's own settings stay as they are");
    CHECK(registryNumber("wKey") == 0x4B && registryNumber("wMod") == 6, "hot key lands in the product key %s", productKey);

    /* A keymap directory holding the hand-made keymap, and a private temporary directory. */
    snprintf(keymapDir, sizeof keymapDir, "%s\\keymaps\\", argv[3]);
    snprintf(tempDir, sizeof tempDir, "%s\\tmp", argv[3]);
    snprintf(keymapPath, sizeof keymapPath, "%stiny.qkm", keymapDir);
    CreateDirectoryA(argv[3], NULL);
    CreateDirectoryA(keymapDir, NULL);
    CreateDirectoryA(tempDir, NULL);
    SetEnvironmentVariableA("TMP", tempDir);
    SetEnvironmentVariableA("TEMP", tempDir);
    if (!hexToFile(argv[2], keymapPath)) {
        printf("FAILED: writing %s\n", keymapPath);
        return 1;
    }
    ((SetStringFn)need("qlmSetRegistryString"))("KMap Data", keymapDir);
    CHECK(((GetStringFn)need("qlmGetRegistryString"))("KMap Data", buffer, sizeof buffer) &&
              strcmp(buffer, keymapDir) == 0,
          "KMap Data reads back");

    CHECK(((LoadKMapsFn)need("qlmLoadKMaps"))(NULL) == 1, "catalogue holds the keymap");
    CHECK(((TextQueryFn)need("qlmGetKMapName"))(0, buffer, sizeof buffer) &&
              strcmp(buffer, "Tiny (itrans -> Unicode)") == 0,
          "title '%s'", buffer);
    CHECK(((TextQueryFn)need("qlmGetKMapLanguage"))(0, buffer, sizeof buffer) && strcmp(buffer, "Hindi") == 0,
          "language '%s'", buffer);
    CHECK(((TextQueryFn)need("qlmGetKMapScheme"))(0, buffer, sizeof buffer) && strcmp(buffer, "itrans") == 0,
          "scheme '%s'", buffer);
    CHECK(((IntQueryFn)need("qlmGetEncoding"))(0) == 0, "encoding Unicode");
    CHECK(((IntQueryFn)need("qlmGetKMapFontSize"))(0) == 12, "font size 12");
    CHECK(((IconFn)need("qlmGetIcon"))(0, TRUE) == 3301 && ((IconFn)need("qlmGetIcon"))(0, FALSE) == 3302, "icons");
    CHECK(((FormatFn)need("qlmGetFormat"))(0, "notepad.exe", &rich, &html, &direct) && !rich && !html && !direct,
          "notepad.exe gets no formatting");
    CHECK(((IntQueryFn)need("qlmIsAltUsed"))(0) == 1, "Alt forms flag");
    CHECK(((ViramaFn)need("qlmNormalVirama"))(0)[0] == 0x094D, "virama U+094D");
    CHECK(((NonSeparatorFn)need("qlmIsNonSeparator"))(0, L'.') == 1, "'.' is no separator");
    CHECK(strcmp(((LoadKMapFn)need("qlmLoadKMap"))(keymapPath), "tiny") == 0, "qlmLoadKMap gives the string ID");
    CHECK(GetProcAddress(dll, "_ZN4KMap8LoadKMapEPKci") != NULL, "KMap::LoadKMap is exported");
    /* Kept for programs that link it; it does nothing, so only its presence counts. */
    CHECK(GetProcAddress(dll, "qlmTranslateNumber") != NULL, "qlmTranslateNumber is exported");
    checkTranslit();

    /* A source compiled by the DLL, then loaded by it. */
    {
        char compiled[MAX_PATH];
        const char *id;
        snprintf(compiled, sizeof compiled, "%scompiled.qkm", keymapDir);
        CHECK(((Txt2BinFn)need("qlmTxt2Bin"))(argv[4], compiled) == 1, "qlmTxt2Bin compiles %s", argv[4]);
        ((ErrorStringFn)need("qlmGetErrorString"))(buffer, sizeof buffer);
        CHECK(strcmp(buffer, "Error: Unrecognized syntax while finding non-separators") == 0, "error text '%s'", buffer);
        id = ((LoadKMapFn)need("qlmLoadKMap"))(compiled);
        CHECK(id && strcmp(id, "forms") == 0, "the compiled keymap loads as '%s'", id ? id : "(null)");
    }

    /* The version resource. */
    {
        char path[MAX_PATH];
        DWORD handle = 0, size;
        GetModuleFileNameA(dll, path, sizeof path);
        size = GetFileVersionInfoSizeA(path, &handle);
        CHECK(size > 0, "version resource present");
        if (size > 0) {
            void *info = malloc(size), *value = NULL;
            UINT length = 0;
            GetFileVersionInfoA(path, 0, size, info);
            CHECK(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\FileDescription", &value, &length) &&
                      strcmp((const char *)value, "Quilmar keymap engine") == 0,
                  "file description");
            free(info);
        }
    }

    FreeLibrary(dll);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, productKey);
    printf("%d failure(s)\n", failures);
    return failures ? 1 : 0;
}
