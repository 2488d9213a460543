#!/usr/bin/env python3
"""Writes a large ITRANS-style text for qlm translit benchmarks: sentences of
the words in a keymap source's own cases ("// test: KEYS => ...") mixed with
words generated from its syllables, with punctuation and line breaks.

usage: make_text.py KEYMAP.qkt BYTES [SEED] > text.txt
"""
import random
import re
import sys


def case_words(path):
    words = []
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            found = re.match(r"// test: (.*?) => ", line)
            if found:
                words.extend(w for w in found.group(1).split() if w.isascii() and w.isalpha())
    return words or ["namaste"]


CONSONANTS = "k kh g gh ch j jh T Th D Dh t th d dh n p ph b bh m y r l v sh Sh s h".split()
VOWELS = "a a a A i I u U e ai o au".split()


def generated_word(rng):
    syllables = rng.choice((1, 2, 2, 3, 3, 4))
    return "".join(rng.choice(CONSONANTS) + rng.choice(VOWELS) for _ in range(syllables))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    words = case_words(sys.argv[1])
    size = int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    # A vocabulary of real and generated words, used with a skewed frequency as text is.
    # The keymap's own words come first, the most frequent.
    vocabulary = words + [generated_word(rng) for _ in range(5000)]
    weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    out = []
    written = 0
    while written < size:
        sentence = rng.choices(vocabulary, weights, k=rng.randint(4, 14))
        line = " ".join(sentence) + rng.choice((".", ".", ",", "?", " |")) + (" " if rng.random() < 0.7 else "\n")
        out.append(line)
        written += len(line)
    text = "".join(out)[:size]
    sys.stdout.write(text.rstrip(" ") + "\n")


main()
