#!/usr/bin/python3
# The job a real terminal runs in the terminal tests: it fills the screen with a line of text
# (something to select), then appends to the log file every byte the terminal sends it and
# "<SIGINT>" for every interrupt. The terminal's line discipline stays on for signals (Ctrl+C
# interrupts, as at a shell prompt) and is off for editing, so every other byte arrives as sent.
#
# Usage: terminal-job.py LOG_FILE LINE
import os
import signal
import sys
import termios

log = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
signal.signal(signal.SIGINT, lambda *_: os.write(log, b"<SIGINT>"))

tty = sys.stdin.fileno()
attributes = termios.tcgetattr(tty)
attributes[0] &= ~(termios.IXON | termios.ICRNL)
attributes[3] &= ~(termios.ICANON | termios.ECHO | termios.IEXTEN)
attributes[6][termios.VMIN] = 1
attributes[6][termios.VTIME] = 0
termios.tcsetattr(tty, termios.TCSANOW, attributes)

sys.stdout.write((sys.argv[2] + "\r\n") * 6)
sys.stdout.flush()
os.write(log, b"<ready>")
while True:
    data = os.read(tty, 4096)
    if not data:
        break
    os.write(log, data)
