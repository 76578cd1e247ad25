// Minimal stand-in for the VST2 bank-chunk declarations that JUCE's VST3 wrapper
// uses when it stores its state in the VST2-compatible layout. The wrapper includes
// this file inside its own namespace, so it only declares plain structs.
#pragma once

// Header of an opaque-chunk bank: seven big-endian 32-bit fields and 128 reserved
// bytes, followed by the chunk size and the chunk bytes (the chunk starts at byte 160).
struct fxBank
{
    int chunkMagic;   // 'CcnK'
    int byteSize;     // size of the bank after these two fields
    int fxMagic;      // 'FBCh' for an opaque chunk
    int version;
    int fxID;         // plug-in unique id
    int fxVersion;
    int numPrograms;
    char future[128];

    union
    {
        struct
        {
            int size;
            char chunk[8]; // variable length in the stream
        } data;
    } content;
};
