/* A plain C program that uses QlmKMap.dll only through LoadLibrary and
 * GetProcAddress, as any Windows program can: hot key defaults, a setting that
 * lands in the real registry, and a hand-made compiled keymap queried through
 * the catalogue.
 *
 * usage: dll_probe QlmKMap.dll tiny_keymap.hex WORKDIR SOURCE.qkt
 * (the source must compile without warnings: a warning is a message box) */
#include <windows.h>
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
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
