#!/bin/sh
# Makes Brisa.mp4, the studio clip the splash scene plays: 3 s, 640x360, 30 frames per second, H.264 in MP4, no
# sound. A dark blue screen, an orange bar across it and the studio's name; the name fades in and out, the bar and
# the background keep one colour throughout (the decoder's test reads the bar's colour). Needs Debian's ffmpeg and
# fonts-dejavu-core. Run from anywhere: sh content/video/make_video.sh
set -eu
here=$(dirname "$0")
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x0B1E3C:s=640x360:r=30:d=3" \
  -vf "drawbox=x=0:y=250:w=640:h=24:color=0xF08020:t=fill,\
drawtext=fontfile=$font:text='Brisa Studio':fontsize=52:fontcolor=white:x=(w-text_w)/2:y=140:\
alpha='if(lt(t,0.5),t/0.5,if(gt(t,2.5),(3-t)/0.5,1))'" \
  -c:v libx264 -preset veryslow -crf 28 -pix_fmt yuv420p -an \
  -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
  "$here/Brisa.mp4"
