#!/bin/sh
# The transcoder's test videos, made by the ffmpeg command line into DIR.
# Files already there are kept; each is written beside and renamed, so a
# reader never sees half a file. Run under flock when tests run side by side.
set -eu
DIR=$1
SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
mkdir -p "$DIR"
cd "$DIR"
# Videos of an earlier version of this script are made anew.
version=$(cksum < "$SCRIPT")
if [ "$(cat .version 2>/dev/null)" != "$version" ]; then
  rm -f ./*.mp4 ./*.mov ./*.mkv
  echo "$version" > .version
fi

make() {  # make NAME ffmpeg-arguments... (the output is the last argument)
  name=$1
  shift
  [ -s "$name" ] && return 0
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@" "tmp.$name"
  mv "tmp.$name" "$name"
}

# make_rotated NAME SOURCE: SOURCE's streams with a 90° display matrix (the
# muxer writes it from the "rotate" tag on a stream copy only).
make_rotated() {
  [ -s "$1" ] && return 0
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$2" -c copy -metadata:s:v:0 rotate=90 "tmp.$1"
  mv "tmp.$1" "$1"
}

# Fragmented: the file gives no frame count.
make_fragmented() {
  [ -s "$1" ] && return 0
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$2" -c copy -movflags frag_keyframe+empty_moov \
    "tmp.$1"
  mv "tmp.$1" "$1"
}

# make_shrinking NAME: ten-bit video whose picture shrinks half-way, at a new
# sequence header: 1280×720 test pattern, then 64×48 plain red.
make_shrinking() {
  [ -s "$1" ] && return 0
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1280x720:rate=25 -t 0.4 \
    -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p10le -f h264 tmp.big.h264
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i color=c=red:size=64x48:rate=25 -t 0.4 \
    -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p10le -f h264 tmp.small.h264
  cat tmp.big.h264 tmp.small.h264 > tmp.both.h264
  ffmpeg -nostdin -hide_banner -loglevel error -y -r 25 -i tmp.both.h264 -c copy "tmp.$1"
  rm -f tmp.big.h264 tmp.small.h264 tmp.both.h264
  mv "tmp.$1" "$1"
}

tone="-f lavfi -i sine=frequency=440:sample_rate=48000"
# H.264 with AAC at 8 Mbit/s, MP4 and MOV.
make hd1080.mp4 -f lavfi -i testsrc2=size=1920x1080:rate=30 $tone -t 8 \
  -c:v libx264 -preset ultrafast -b:v 8M -maxrate 8M -bufsize 16M -pix_fmt yuv420p \
  -c:a aac -b:a 128k -shortest
make hd720.mov -f lavfi -i testsrc2=size=1280x720:rate=25 $tone -t 6 \
  -c:v libx264 -preset ultrafast -b:v 8M -maxrate 8M -bufsize 16M -pix_fmt yuv420p \
  -c:a aac -b:a 128k -shortest
make_fragmented fragmented.mp4 hd720.mov
# 29.97 fps for 10.2 s, small.
make ntsc.mp4 -f lavfi -i testsrc=size=320x240:rate=30000/1001 -t 10.2 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p
# A portrait recording: landscape pixels with a 90° display matrix.
make landscape.mp4 -f lavfi -i testsrc2=size=1920x1080:rate=30 $tone -t 0.5 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
make_rotated portrait.mp4 landscape.mp4
# Lossless, so that their rate is worth compressing and the codec is what fails.
make hevc.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx265 -preset ultrafast \
  -x265-params log-level=none:lossless=1 -pix_fmt yuv420p
make mp3.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 $tone -t 1 \
  -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a libmp3lame -shortest
# One lossless frame at 1 fps: the cheapest task there is.
make tiny.mp4 -f lavfi -i testsrc2=size=64x64:rate=1 -frames:v 1 -c:v libx264 -preset ultrafast \
  -qp 0 -pix_fmt yuv420p
make clip.mkv -f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p
make audio.mp4 $tone -t 1 -c:a aac
make tenbit.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx264 -preset ultrafast \
  -qp 0 -pix_fmt yuv420p10le
make yuv422.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx264 -preset ultrafast \
  -qp 0 -pix_fmt yuv422p
make_rotated yuv422r.mp4 yuv422.mp4
make_shrinking shrinking.mp4
# Low rate: nothing to gain by compressing.
make low.mp4 -f lavfi -i testsrc=size=1280x720:rate=25 -t 1 -c:v libx264 -preset ultrafast \
  -b:v 300k -pix_fmt yuv420p
# Small and lossless with AAC: compressed into other containers.
make small_aac.mp4 -f lavfi -i testsrc2=size=320x240:rate=30 \
  -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 \
  -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac -shortest
# Two frames behind a reorder delay of two: the decoder gives them up only at the end.
make twoframes.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 2 -c:v libx264 \
  -preset medium -bf 3 -pix_fmt yuv420p
# A key frame every 30 frames, lossless so that it is worth compressing.
make gop30.mp4 -f lavfi -i testsrc2=size=320x240:rate=25 -t 4 -c:v libx264 -preset ultrafast \
  -qp 0 -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p
# A frame rate no camera has: its target rate is the largest there is.
make fast.mp4 -f lavfi -i testsrc2=size=320x240:rate=100000 -frames:v 5 -c:v libx264 \
  -preset ultrafast -qp 0 -pix_fmt yuv420p
